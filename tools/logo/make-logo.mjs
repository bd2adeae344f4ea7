// Draws the page's logo mark and writes it as a 2048 x 2048 RGBA PNG holding only IHDR, one IDAT
// and IEND. Usage: node tools/logo/make-logo.mjs ui/logo.png
import { writeFileSync } from "node:fs";
import { deflateSync } from "node:zlib";

const SIZE = 2048;

// The mark: a rounded "N" of two upright bars joined by a diagonal, about half the square wide
// and three fifths high, centred.
const MARK = { left: 512, right: 1536, top: 410, bottom: 1638, bar: 300 };
const TOP_COLOUR = [143, 245, 216];
const BOTTOM_COLOUR = [47, 201, 154];
const DIAGONAL_SHADE = 0.86;

function inCapsule(x, y, cx, top, bottom, radius) {
  const cy = Math.min(Math.max(y, top + radius), bottom - radius);
  return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius;
}

function inSegment(x, y, ax, ay, bx, by, halfWidth) {
  const dx = bx - ax, dy = by - ay;
  const t = Math.min(Math.max(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0), 1);
  return (x - (ax + t * dx)) ** 2 + (y - (ay + t * dy)) ** 2 <= halfWidth * halfWidth;
}

// 0 outside the mark, 1 on an upright bar, 2 on the diagonal.
function partAt(x, y) {
  const r = MARK.bar / 2;
  const leftX = MARK.left + r, rightX = MARK.right - r;
  if (inCapsule(x, y, leftX, MARK.top, MARK.bottom, r)) return 1;
  if (inCapsule(x, y, rightX, MARK.top, MARK.bottom, r)) return 1;
  if (x >= leftX && x <= rightX && inSegment(x, y, leftX, MARK.top + r, rightX, MARK.bottom - r, r)) return 2;
  return 0;
}

function pixels() {
  const stride = SIZE * 4 + 1;
  const raw = Buffer.alloc(stride * SIZE); // filter byte 0 on every row, transparent black
  for (let y = 0; y < SIZE; y++) {
    const t = Math.min(Math.max((y - MARK.top) / (MARK.bottom - MARK.top), 0), 1);
    const base = TOP_COLOUR.map((c, i) => c + (BOTTOM_COLOUR[i] - c) * t);
    for (let x = MARK.left; x < MARK.right; x++) {
      const part = partAt(x + 0.5, y + 0.5);
      if (part === 0) continue;
      const shade = part === 2 ? DIAGONAL_SHADE : 1;
      const at = y * stride + 1 + x * 4;
      raw[at] = Math.round(base[0] * shade);
      raw[at + 1] = Math.round(base[1] * shade);
      raw[at + 2] = Math.round(base[2] * shade);
      raw[at + 3] = 255;
    }
  }
  return raw;
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC_TABLE[(c ^ b) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "ascii");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}

function png() {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(SIZE, 0);
  ihdr.writeUInt32BE(SIZE, 4);
  ihdr[8] = 8; // bits per channel
  ihdr[9] = 6; // RGBA
  ihdr[10] = 0; // deflate
  ihdr[11] = 0; // adaptive filtering
  ihdr[12] = 0; // not interlaced
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return Buffer.concat([
    signature,
    chunk("IHDR", ihdr),
    chunk("IDAT", deflateSync(pixels(), { level: 9 })),
    chunk("IEND", Buffer.alloc(0)),
  ]);
}

const out = process.argv[2];
if (!out) {
  console.error("usage: node make-logo.mjs OUTPUT.png");
  process.exit(2);
}
writeFileSync(out, png());
