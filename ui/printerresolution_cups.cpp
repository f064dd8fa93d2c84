/*
 * Asks CUPS for the queue's default "printer-resolution" in steps, from destination to its details
 * to the attribute, and gives 0 as soon as one step yields nothing.
 */
#include "ui/printerresolution.h"

#include <cups/cups.h>

#include <cmath>
#include <memory>

int OwnResolution(const QString &printerName)
{
    const QByteArray name = printerName.toUtf8();
    // An empty name goes in as null, which CUPS takes as the default destination.
    const std::unique_ptr<cups_dest_t, void (*)(cups_dest_t *)> dest(
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(), nullptr),
        [](cups_dest_t *d) { cupsFreeDests(1, d); });
    if (!dest)
        return 0;
    const std::unique_ptr<cups_dinfo_t, decltype(&cupsFreeDestInfo)> info(
        cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest.get()), cupsFreeDestInfo);
    if (!info)
        return 0;
    // The attribute belongs to info, so it is not freed here.
    ipp_attribute_t *res =
        cupsFindDestDefault(CUPS_HTTP_DEFAULT, dest.get(), info.get(), "printer-resolution");
    if (!res || ippGetValueTag(res) != IPP_TAG_RESOLUTION)
        return 0;
    int down = 0;
    ipp_res_t units = IPP_RES_PER_INCH;
    // The returned horizontal figure is dropped; 118 dots per centimetre become 299.72, rounded to
    // 300.
    ippGetResolution(res, 0, &down, &units);
    // The form's scale comes from the vertical resolution.
    if (units == IPP_RES_PER_CM)
        return int(std::lround(down * 2.54));
    return down;
}
