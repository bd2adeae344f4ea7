// Watches an X window from its start until it first shows anything brighter than a dark ground,
// reading its pixels every few milliseconds, far more often than a dump program can be started.
//   e2e-first-frame WINDOW OUT.ppm TIMEOUT_MS [RECORD_MS]
// WINDOW is a window id, or a title to wait for, so that a window is watched from its mapping.
// Writes the first frame that shows something as OUT.ppm and prints one JSON line: "lastBlank",
// when the last read that found the window dark began, and "shown", when the first read that
// found it showing something had ended (wall-clock milliseconds), and the number of reads. The
// frame came on screen between the two. With RECORD_MS it goes on reading for that long and
// writes every frame that differs from the one before as OUT-N.ppm, listed under "frames" with
// the time its read ended. Ends 1 on a time-out or a bad call.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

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

bool is_direct(const XImage* image) {
  return image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
         image->green_mask == 0xff00 && image->blue_mask == 0xff && image->byte_order == LSBFirst;
}

// Whether at least 50 pixels are bright; a 32-bit image is read directly, as it is read often.
bool shows_something(XImage* image) {
  int bright = 0;
  const bool direct = is_direct(image);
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

std::vector<unsigned char> rgb_of(XImage* image) {
  std::vector<unsigned char> out;
  out.reserve(static_cast<std::size_t>(image->width) * image->height * 3);
  const bool direct = is_direct(image);
  for (int y = 0; y < image->height; ++y) {
    const auto* row =
        reinterpret_cast<const unsigned char*>(image->data) + y * image->bytes_per_line;
    for (int x = 0; x < image->width; ++x) {
      const Rgb c = direct ? Rgb{row[x * 4 + 2], row[x * 4 + 1], row[x * 4]} : pixel(image, x, y);
      out.insert(out.end(), {c.r, c.g, c.b});
    }
  }
  return out;
}

bool write_ppm(const std::vector<unsigned char>& rgb, int width, int height,
               const std::string& path) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  const bool written = std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
  return std::fclose(out) == 0 && written;
}

bool is_viewable(Display* display, Window window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// A shown window under UNDER whose title is TITLE; 0 while there is none. A program may hold
// unmapped windows of the same title.
Window find_titled(Display* display, Window under, const char* title) {
  char* name = nullptr;
  if (XFetchName(display, under, &name) != 0 && name != nullptr) {
    const bool match = std::strcmp(name, title) == 0;
    XFree(name);
    if (match && is_viewable(display, under)) return under;
  }
  Window root = 0;
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, under, &root, &parent, &children, &count) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    found = find_titled(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

// The window's pixels, or null while it cannot be read.
XImage* read_window(Display* display, Window window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(display, window, &attributes) == 0 ||
      attributes.map_state != IsViewable) {
    return nullptr;
  }
  return XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                   static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
}

struct Frame {
  std::string file;
  long long at;
};

// Reads the window until END, writing each frame that differs from the one before.
bool record(Display* display, Window window, const std::string& out, long long end,
            std::vector<unsigned char> previous, std::vector<Frame>& frames) {
  const std::string stem =
      out.size() > 4 && out.ends_with(".ppm") ? out.substr(0, out.size() - 4) : out;
  while (now_ms() < end) {
    XImage* image = read_window(display, window);
    const long long ended = now_ms();
    if (image == nullptr) return false;
    std::vector<unsigned char> rgb = rgb_of(image);
    const int width = image->width;
    const int height = image->height;
    XDestroyImage(image);
    if (rgb != previous) {
      const std::string file = stem + "-" + std::to_string(frames.size() + 1) + ".ppm";
      if (!write_ppm(rgb, width, height, file)) return false;
      frames.push_back({file, ended});
      previous = std::move(rgb);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: e2e-first-frame WINDOW OUT.ppm TIMEOUT_MS [RECORD_MS]\n");
    return 1;
  }
  // Seen once on a loaded machine: the display refused this client at once. It is asked again
  // for a few seconds, the window's wait having the same start.
  Display* display = nullptr;
  int open_error = 0;
  for (int attempt = 0; attempt < 50; ++attempt) {
    errno = 0;
    display = XOpenDisplay(nullptr);
    if (display != nullptr) break;
    open_error = errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  if (display == nullptr) {
    std::fprintf(stderr, "e2e-first-frame: cannot open the display %s: %s\n", XDisplayName(nullptr),
                 std::strerror(open_error));
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  const long long end = now_ms() + std::atoll(argv[3]);
  char* id_end = nullptr;
  auto window = static_cast<Window>(std::strtoul(argv[1], &id_end, 0));
  const bool by_title = id_end == argv[1] || *id_end != '\0';
  long long last_blank = 0;
  int reads = 0;
  while (now_ms() < end) {
    const long long began = now_ms();
    if (by_title) window = find_titled(display, DefaultRootWindow(display), argv[1]);
    XImage* image = window == 0 ? nullptr : read_window(display, window);
    const long long ended = now_ms();
    ++reads;
    if (image != nullptr && shows_something(image)) {
      std::vector<unsigned char> rgb = rgb_of(image);
      const int width = image->width;
      const int height = image->height;
      XDestroyImage(image);
      std::vector<Frame> frames;
      bool ok = write_ppm(rgb, width, height, argv[2]);
      if (ok && argc == 5) {
        ok = record(display, window, argv[2], ended + std::atoll(argv[4]), std::move(rgb), frames);
      }
      XCloseDisplay(display);
      if (!ok) return 1;
      std::printf("{\"lastBlank\":%lld,\"shown\":%lld,\"reads\":%d,\"frames\":[", last_blank, ended,
                  reads);
      for (std::size_t i = 0; i < frames.size(); ++i) {
        std::printf("%s{\"file\":\"%s\",\"at\":%lld}", i == 0 ? "" : ",", frames[i].file.c_str(),
                    frames[i].at);
      }
      std::printf("]}\n");
      return 0;
    }
    if (image != nullptr) XDestroyImage(image);
    last_blank = began;
    // Looking for the window walks the whole tree: not so often that the X server has no time
    // left for the program that is starting.
    std::this_thread::sleep_for(std::chrono::milliseconds(image == nullptr ? 10 : 2));
  }
  XCloseDisplay(display);
  std::fprintf(stderr, "e2e-first-frame: the window showed nothing within the time\n");
  return 1;
}
