// Watches an X window from its start until it first shows anything brighter than a dark ground,
// reading its pixels every few milliseconds, far more often than a dump program can be started.
//   e2e-first-frame WINDOW_ID OUT.ppm TIMEOUT_MS
// Writes the first frame that shows something as OUT.ppm and prints one JSON line: "lastBlank",
// when the last read that found the window dark began, and "shown", when the first read that
// found it showing something had ended (wall-clock milliseconds), and the number of reads. The
// frame came on screen between the two. Ends 1 on a time-out or a bad call.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

long long now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Before the window is mapped its pixels cannot be read; that counts as dark.
int ignore_errors(Display*, XErrorEvent*) { return 0; }

struct Rgb {
  unsigned char r, g, b;
};

Rgb pixel(XImage* image, int x, int y) {
  const unsigned long value = XGetPixel(image, x, y);
  const auto channel = [value](unsigned long mask) {
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++shift;
    }
    return static_cast<unsigned char>(((value >> shift) & mask) * 255 / (mask == 0 ? 1 : mask));
  };
  return {channel(image->red_mask), channel(image->green_mask), channel(image->blue_mask)};
}

bool is_bright(Rgb c) { return c.r + c.g + c.b > 3 * 0.35 * 255; }

// Whether at least 50 pixels are bright; a 32-bit image is read directly, as it is read often.
bool shows_something(XImage* image) {
  int bright = 0;
  const bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                      image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                      image->byte_order == LSBFirst;
  for (int y = 0; y < image->height && bright < 50; ++y) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line;
    for (int x = 0; x < image->width; ++x) {
      const Rgb c = direct ? Rgb{row[x * 4 + 2], row[x * 4 + 1], row[x * 4]} : pixel(image, x, y);
      if (is_bright(c)) ++bright;
    }
  }
  return bright >= 50;
}

bool write_ppm(XImage* image, const char* path) {
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const Rgb c = pixel(image, x, y);
      std::fputc(c.r, out);
      std::fputc(c.g, out);
      std::fputc(c.b, out);
    }
  }
  return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: e2e-first-frame WINDOW_ID OUT.ppm TIMEOUT_MS\n");
    return 1;
  }
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "e2e-first-frame: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const auto window = static_cast<Window>(std::strtoul(argv[1], nullptr, 0));
  const long long end = now_ms() + std::atoll(argv[3]);
  long long last_blank = 0;
  int reads = 0;
  while (now_ms() < end) {
    const long long began = now_ms();
    XWindowAttributes attributes{};
    XImage* image = nullptr;
    if (XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      image = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                        static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    }
    const long long ended = now_ms();
    ++reads;
    if (image != nullptr && shows_something(image)) {
      const bool written = write_ppm(image, argv[2]);
      XDestroyImage(image);
      XCloseDisplay(display);
      if (!written) return 1;
      std::printf("{\"lastBlank\":%lld,\"shown\":%lld,\"reads\":%d}\n", last_blank, ended, reads);
      return 0;
    }
    if (image != nullptr) XDestroyImage(image);
    last_blank = began;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XCloseDisplay(display);
  std::fprintf(stderr, "e2e-first-frame: the window showed nothing within the time\n");
  return 1;
}
