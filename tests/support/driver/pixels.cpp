// Reading what is on the screen: pixels of a window and whole screenshots.
#include "driver.h"

namespace drv {

namespace {

// A screen or window DC, a memory DC and a 32-bit top-down DIB section, each released once.
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() {
    if (dc) ReleaseDC(nullptr, dc);
  }
};
struct WindowDc {
  HWND hwnd;
  HDC dc;
  // This DC covers the client area, with its origin at the client's top left corner.
  explicit WindowDc(HWND w) : hwnd(w), dc(GetDC(w)) {}
  ~WindowDc() {
    if (dc) ReleaseDC(hwnd, dc);
  }
};
struct MemoryDc {
  HDC dc;
  explicit MemoryDc(HDC compatible) : dc(CreateCompatibleDC(compatible)) {}
  ~MemoryDc() {
    if (dc) DeleteDC(dc);
  }
};
struct GdiObject {
  HGDIOBJ obj;
  ~GdiObject() {
    if (obj) DeleteObject(obj);
  }
};
// Puts the earlier object back at the end of its scope. GDI does not delete a bitmap that is still
// selected into a DC, so this must end before the bitmap's owner does.
struct Selection {
  HDC dc;
  HGDIOBJ old;
  Selection(HDC d, HGDIOBJ o) : dc(d), old(SelectObject(d, o)) {}
  ~Selection() { SelectObject(dc, old); }
};

BITMAPINFOHEADER TopDown32(int width, int height) {
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = width;
  h.biHeight = -height;  // negative: first row on top
  h.biPlanes = 1;
  h.biBitCount = 32;
  h.biCompression = BI_RGB;
  return h;
}

}  // namespace

// No range check: x and y must lie inside the image. The stored red is in bits 16 to 23, while a
// COLORREF has it in the lowest byte, so 0x00112233 becomes RGB(0x11, 0x22, 0x33).
COLORREF Image::At(int x, int y) const {
  const std::uint32_t p = pixels[static_cast<size_t>(y) * width + x];
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

std::optional<Image> CaptureDc(HDC source, const RECT& r) {
  const int width = r.right - r.left;
  const int height = r.bottom - r.top;
  if (!source || width <= 0 || height <= 0) return std::nullopt;
  MemoryDc memory(source);
  if (!memory.dc) return std::nullopt;
  BITMAPINFO info{};
  info.bmiHeader = TopDown32(width, height);
  void* bits = nullptr;
  // `bits` points into memory that belongs to the bitmap and is gone with it, so the pixels are
  // copied out before returning.
  GdiObject bitmap{CreateDIBSection(source, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (!bitmap.obj || !bits) return std::nullopt;
  {
    Selection sel(memory.dc, bitmap.obj);
    if (!BitBlt(memory.dc, 0, 0, width, height, source, r.left, r.top, SRCCOPY)) return std::nullopt;
    // GDI may hold drawing calls back in a batch; the copy must be finished before the memory is
    // read directly.
    GdiFlush();
  }
  Image image;
  image.width = width;
  image.height = height;
  const auto* p = static_cast<const std::uint32_t*>(bits);
  // Rows of 32-bit pixels have no padding, so the whole image is one block.
  image.pixels.assign(p, p + static_cast<size_t>(width) * height);
  // The top byte carries no colour and may hold anything; clearing it lets pixels be compared as
  // numbers.
  for (std::uint32_t& px : image.pixels) px &= 0x00FFFFFF;
  return image;
}

std::optional<Image> CaptureScreenRect(const RECT& r) {
  ScreenDc screen;
  return CaptureDc(screen.dc, r);
}

std::optional<Image> CapturePainted(HWND hwnd) {
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return std::nullopt;
  WindowDc window(hwnd);
  return CaptureDc(window.dc, client);
}

std::optional<Image> CaptureScreen() {
  RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  return CaptureScreenRect(r);
}

std::optional<Image> CaptureClient(HWND hwnd) {
  RECT client{};
  if (!GetClientRect(hwnd, &client)) return std::nullopt;
  POINT origin{0, 0};
  if (!ClientToScreen(hwnd, &origin)) return std::nullopt;
  RECT onScreen{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  return CaptureScreenRect(onScreen);
}

std::optional<COLORREF> ClientPixel(HWND hwnd, int x, int y) {
  POINT p{x, y};
  if (!ClientToScreen(hwnd, &p)) return std::nullopt;
  // Right and bottom are exclusive. With the client area at 100,50, the pixel 2,2 gives the
  // rectangle from 102,52 to 103,53.
  RECT one{p.x, p.y, p.x + 1, p.y + 1};
  std::optional<Image> image = CaptureScreenRect(one);
  if (!image) return std::nullopt;
  return image->At(0, 0);
}

bool SaveBmp(const Image& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0) return false;
  const DWORD pixelBytes = static_cast<DWORD>(image.pixels.size() * sizeof(std::uint32_t));
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(BITMAPFILEHEADER) + sizeof(BITMAPINFOHEADER);
  file.bfSize = file.bfOffBits + pixelBytes;
  // The same top-down header as for the capture, so the rows are written in their stored order
  // without flipping.
  const BITMAPINFOHEADER info = TopDown32(image.width, image.height);
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  bytes.append(reinterpret_cast<const char*>(image.pixels.data()), pixelBytes);
  return WriteFile(path, bytes);
}

bool SaveScreenshot(const std::string& path) {
  std::optional<Image> image = CaptureScreen();
  return image && SaveBmp(*image, path);
}

}  // namespace drv
