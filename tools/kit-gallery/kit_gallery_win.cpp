// kit-gallery OUT.png: draws every routine of the drawing kit in its states into one picture
// with GDI+, for review by eye.

#include "design/win/gdiplus_canvas.h"
#include "tools/common/png_file.h"
#include "tools/kit-gallery/gallery.h"

#include <cstdio>
#include <string>

using namespace Gdiplus;

namespace {

// Clears to kGalleryBackground, the state drawGallery expects, and keeps Graphics and the canvas
// in an inner block so both are gone before savePng reads the bitmap.
int render(const std::wstring& path) {
    Bitmap bitmap(norvel::tools::kGalleryWidth, norvel::tools::kGalleryHeight, PixelFormat32bppPARGB);
    {
        Graphics g(&bitmap);
        g.Clear(Color(norvel::tools::kGalleryBackground));
        // Declared after g, so it is destroyed before the Graphics it is built on.
        norvel::design::win::GdiplusCanvas canvas(g);
        norvel::tools::drawGallery(canvas);
    }
    if (!norvel::tools::savePng(bitmap, path.c_str())) {
        std::fprintf(stderr, "kit-gallery: cannot write %ls\n", path.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // Exit codes: 2 for wrong usage, 1 when GDI+ fails to start or the PNG cannot be written, else
    // 0.
    if (argc != 2) {
        std::fprintf(stderr, "usage: kit-gallery OUT.png\n");
        return 2;
    }
    const int length = MultiByteToWideChar(CP_ACP, 0, argv[1], -1, nullptr, 0);
    std::wstring path(length > 0 ? length - 1 : 0, L'\0');
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, path.data(), length);

    GdiplusStartupInput input;
    ULONG_PTR token = 0;
    if (GdiplusStartup(&token, &input, nullptr) != Ok) {
        std::fprintf(stderr, "kit-gallery: GDI+ did not start\n");
        return 1;
    }
    // render runs between GdiplusStartup and GdiplusShutdown, so all its GDI+ objects exist only
    // while GDI+ is running.
    const int result = render(path);
    GdiplusShutdown(token);
    return result;
}
