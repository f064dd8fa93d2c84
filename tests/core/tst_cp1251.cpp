// The journal's code page from our own table against Qt's converter: where
// Qt has one for Windows-1251 (ICU on Linux), every byte and every character
// must come out the same; everywhere, every byte must go and come back.
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTest>

#include "core/cp1251.h"

using namespace Qt::StringLiterals;

namespace {

QByteArray EveryByte()
{
    QByteArray every(256, '\0');
    for (int b = 0; b < 256; ++b)
        every[b] = char(b);
    return every;
}

} // namespace

class TestCp1251 : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyByteAsQtDecodes();
    void everyCharacterAsQtEncodes();
    void everyByteComesBack();
    void outsideTheCodePage_data();
    void outsideTheCodePage();
};

void TestCp1251::everyByteAsQtDecodes()
{
    QStringDecoder qt("windows-1251");
    if (!qt.isValid())
        QSKIP("Qt has no converter for Windows-1251 here");
    const QString expected = qt.decode(EveryByte());
    QCOMPARE(expected.size(), 256);
    const QString ours = DecodeCp1251(EveryByte());
    for (int b = 0; b < 256; ++b)
        QVERIFY2(ours.at(b) == expected.at(b), qPrintable(u"byte 0x%1"_s.arg(b, 2, 16, QChar(u'0'))));
}

void TestCp1251::everyCharacterAsQtEncodes()
{
    QStringEncoder qt("windows-1251");
    if (!qt.isValid())
        QSKIP("Qt has no converter for Windows-1251 here");
    for (char32_t c = 0; c < 0x10000; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QChar ch(c);
        QByteArray expected = qt.encode(QStringView(&ch, 1));
        // Qt (ICU) writes a character the code page lacks as 0x1A, the byte of
        // a real U+001A, and drops a few invisible ones (U+034F, U+200B...);
        // the journal has always written "?" for both.
        if ((expected == "\x1a" && c != 0x1a) || expected.isEmpty())
            expected = "?";
        QVERIFY2(EncodeCp1251(QStringView(&ch, 1)) == expected, qPrintable(u"U+%1"_s.arg(uint(c), 4, 16, QChar(u'0'))));
    }
}

void TestCp1251::everyByteComesBack()
{
    const QByteArray every = EveryByte();
    QCOMPARE(EncodeCp1251(DecodeCp1251(every)), every);
    for (int b = 0; b < 256; ++b)
        QCOMPARE(Cp1251Byte(Cp1251Char(static_cast<unsigned char>(b))), static_cast<unsigned char>(b));
}

void TestCp1251::outsideTheCodePage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("Cyrillic and signs") << u"Сумма № 1 — «ёЁ»"_s
                                        << QByteArray("\xd1\xf3\xec\xec\xe0 \xb9 1 \x97 \xab\xb8\xa8\xbb");
    QTest::newRow("Latin with accents") << u"café"_s << QByteArray("caf?");
    QTest::newRow("CJK") << u"a一b"_s << QByteArray("a?b");
    QTest::newRow("surrogate pair as one") << u"a😀b"_s << QByteArray("a?b");
    QTest::newRow("lone high surrogate") << QString(u'a') + QChar(0xD83D) + u'b' << QByteArray("a?b");
    QTest::newRow("lone low surrogate at the end") << QString(u'a') + QChar(0xDE00) << QByteArray("a?");
    QTest::newRow("replacement character") << QString(QChar(0xFFFD)) << QByteArray("?");
}

void TestCp1251::outsideTheCodePage()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(EncodeCp1251(text), bytes);
}

QTEST_GUILESS_MAIN(TestCp1251)
#include "tst_cp1251.moc"
