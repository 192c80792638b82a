/*
 * Finds GDI+'s PNG encoder by its MIME type and saves the bitmap to the path with it, reporting
 * whether that succeeded.
 */
#include "tools/common/png_file.h"

#include <cwchar>
#include <vector>

namespace norvel::tools {

bool savePng(Gdiplus::Bitmap& bitmap, const wchar_t* path) {
    UINT count = 0, bytes = 0;
    Gdiplus::GetImageEncodersSize(&count, &bytes);
    if (bytes == 0)
        return false;
    // The encoder list fills a block of bytes holding count ImageCodecInfo records followed by
    // their strings, so the buffer is sized in bytes, not in records.
    std::vector<unsigned char> buffer(bytes);
    auto* codecs = reinterpret_cast<Gdiplus::ImageCodecInfo*>(buffer.data());
    if (Gdiplus::GetImageEncoders(count, bytes, codecs) != Gdiplus::Ok)
        return false;
    for (UINT i = 0; i < count; ++i)
        if (std::wcscmp(codecs[i].MimeType, L"image/png") == 0)
            return bitmap.Save(path, &codecs[i].Clsid, nullptr) == Gdiplus::Ok;
    return false;
}

} // namespace norvel::tools
