// Colour tables: the default palettes, the 256 named colours and the nearest-entry lookup.
#ifndef EASEL_PALETTE_H
#define EASEL_PALETTE_H

#include <array>
#include <cstdint>

namespace easel::palette {

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Fills out[0..n-1] with the default palette of a palette driver (1: 2 entries, 2: 16,
// 3: 256) and returns n; 0 for other drivers.
int DefaultPalette(int driver, Rgb (&out)[256]);

// The fixed RGB colour behind each of the 256 named colours.
extern const std::array<Rgb, 256> kNamed;

// The index of the entry of pal[0..n-1] nearest to colour (squared RGB distance; the lowest
// index wins ties). n must be at least 1.
int Nearest(const Rgb* pal, int n, Rgb colour);

// 0x00BBGGRR colour value <-> Rgb.
constexpr Rgb FromValue(uint32_t v) {
  return Rgb{static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16)};
}
constexpr uint32_t ToValue(Rgb c) {
  return static_cast<uint32_t>(c.r) | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.b) << 16;
}
// Rgb -> 0x00RRGGBB, the order frames are presented in.
constexpr uint32_t ToScreen(Rgb c) {
  return static_cast<uint32_t>(c.r) << 16 | static_cast<uint32_t>(c.g) << 8 |
         static_cast<uint32_t>(c.b);
}

// The nearest palette entries of recently asked colour values: a direct-mapped table of
// 2^kBits entries, so that a colour asked for again costs no search of the palette. Callers
// clear it whenever the palette changes.
template <int kBits>
class NearestCache {
 public:
  void Clear() { entries_.fill(Entry{}); }
  uint8_t Lookup(uint32_t value, const Rgb* pal, int n) {
    Entry& e = entries_[(value * 2654435761u) >> (32 - kBits)];
    if (e.value != value) {
      e.value = value;
      e.index = static_cast<uint8_t>(Nearest(pal, n, FromValue(value)));
    }
    return e.index;
  }

 private:
  struct Entry {
    uint32_t value = 0xFFFFFFFFu;  // never a 24-bit colour value
    uint8_t index = 0;
  };
  std::array<Entry, 1 << kBits> entries_;
};

}  // namespace easel::palette

#endif  // EASEL_PALETTE_H
