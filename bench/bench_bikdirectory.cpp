// The checks a keystroke runs with a BIK directory of the published size
// (1 400 entries, generated here in its real structure), beside the same
// checks without one, and beside the keystroke itself; and the directory's
// load beside decoding and reading through the same XML.

#include <QXmlStreamReader>
#include <benchmark/benchmark.h>

#include "bench/fixtures.h"
#include "core/bikdirectory.h"
#include "core/cp1251.h"
#include "core/formats.h"

namespace {

constexpr int Entries = 1400;

QString Bik(int i) { return QStringLiteral("04%1").arg(i, 7, 10, QChar(u'0')); }

// Banks with two accounts each (one closed), a restriction now and then.
QByteArray GeneratedDirectory()
{
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"WINDOWS-1251\"?>\n"
                                 "<ED807 xmlns=\"urn:cbr-ru:ed:v2.0\" EDNo=\"1\" EDDate=\"2024-03-01\" "
                                 "EDAuthor=\"4583001999\" BusinessDay=\"2024-03-01\" DirectoryVersion=\"1\">\n");
    for (int i = 0; i < Entries; ++i) {
        xml += QStringLiteral("<BICDirectoryEntry BIC=\"%1\">\n<ParticipantInfo NameP=\"ПАО &quot;Банк номер %2&quot;\" "
                              "RegN=\"%2\" CntrCd=\"RU\" Rgn=\"45\" Ind=\"101000\" Tnp=\"г\" Nnp=\"Москва\" "
                              "Adr=\"ул. Банковская, %2\" DateIn=\"1995-01-01\" PtType=\"20\" Srvcs=\"5\" "
                              "XchType=\"1\" UID=\"%1\" ParticipantStatus=\"PSAC\">\n")
                   .arg(Bik(i))
                   .arg(i);
        if (i % 20 == 0)
            xml += QStringLiteral("<RstrList Rstr=\"URRS\" RstrDate=\"2023-06-01\"/>\n");
        xml += QStringLiteral("</ParticipantInfo>\n"
                              "<Accounts Account=\"301018100%1\" RegulationAccountType=\"CRSA\" CK=\"17\" "
                              "AccountCBRBIC=\"044525000\" DateIn=\"1995-01-01\" DateOut=\"2020-01-01\" "
                              "AccountStatus=\"ACDL\"/>\n"
                              "<Accounts Account=\"301018101%1\" RegulationAccountType=\"CRSA\" CK=\"17\" "
                              "AccountCBRBIC=\"044525000\" DateIn=\"2020-01-01\" AccountStatus=\"ACAC\"/>\n"
                              "</BICDirectoryEntry>\n")
                   .arg(i, 11, 10, QChar(u'0'));
    }
    xml += QStringLiteral("</ED807>\n");
    return EncodeCp1251(xml);
}

const QByteArray &DirectoryXml()
{
    static const QByteArray xml = GeneratedDirectory();
    return xml;
}

const BikDirectory &Directory()
{
    static const std::shared_ptr<const BikDirectory> d = ParseBikDirectory(DirectoryXml()).directory;
    return *d;
}

// The filled payment with a BIK from the middle of the directory.
std::array<QString, fields::Count> Payment()
{
    std::array<QString, fields::Count> v = FilledPayment().values;
    v[fields::Bik] = Bik(Entries / 2);
    v[fields::CorrAccount] = QStringLiteral("301018101%1").arg(Entries / 2, 11, 10, QChar(u'0'));
    v[fields::Date] = QStringLiteral("10.02.2024");
    return v;
}

void BM_BikCheck(benchmark::State &state)
{
    const BikDirectory &d = Directory();
    const auto values = Payment();
    state.counters["entries"] = double(d.entries.size());
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPaymentWithBikDirectory(&d, values, DatePattern(), false));
}

void BM_BikCheckFloor(benchmark::State &state)
{
    const auto values = Payment();
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckPayment(values, DatePattern(), false));
}

void BM_BikLoad(benchmark::State &state)
{
    state.counters["bytes"] = double(DirectoryXml().size());
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseBikDirectory(DirectoryXml()).directory.get());
}

// Decoding and reading every token, keeping nothing.
void BM_BikLoadFloor(benchmark::State &state)
{
    for (auto _ : state) {
        QXmlStreamReader r(DecodeCp1251(DirectoryXml()));
        while (!r.atEnd())
            r.readNext();
        benchmark::DoNotOptimize(r.hasError());
    }
}

} // namespace

BENCHMARK(BM_BikCheck)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BikCheckFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BikLoad)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BikLoadFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
