// PNGs the browser tests read: the headless host's indexed screenshots and Chromium's own
// RGB(A) page screenshots, as RGB triples row by row; the page's canvas the same way; and the
// passes of a stepped page.
import fs from "node:fs";
import zlib from "node:zlib";

// Every 8-bit indexed, RGB or RGBA PNG, and 4-bit indexed; not interlaced.
export function decodePng(fileOrBytes) {
  const bytes = Buffer.isBuffer(fileOrBytes) ? fileOrBytes : fs.readFileSync(fileOrBytes);
  let offset = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset), chunk = bytes.toString("latin1", offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (chunk === "IHDR") { width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; type = body[9]; }
    if (chunk === "PLTE") palette = body;
    if (chunk === "IDAT") data.push(body);
    offset += 12 + length;
  }
  const channels = type === 2 ? 3 : type === 6 ? 4 : 1;
  const bpp = Math.max(1, channels * depth / 8);
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = Math.ceil(width * channels * depth / 8);
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= bpp ? row[i - bpp] : 0, b = previous[i], c = i >= bpp ? previous[i - bpp] : 0;
      if (filter === 1) row[i] = (row[i] + a) & 255;
      else if (filter === 2) row[i] = (row[i] + b) & 255;
      else if (filter === 3) row[i] = (row[i] + ((a + b) >> 1)) & 255;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        row[i] = (row[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c)) & 255;
      }
    }
    rows.push(row);
    previous = row;
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      if (channels > 1) { rows[y].copy(rgb, (y * width + x) * 3, x * channels, x * channels + 3); continue; }
      const index = depth === 4 ? (rows[y][x >> 1] >> (x & 1 ? 0 : 4)) & 15 : rows[y][x];
      palette.copy(rgb, (y * width + x) * 3, index * 3, index * 3 + 3);
    }
  return { width, height, rgb };
}

// The page's 640 x 480 canvas.
export async function canvasRgb(page) {
  return Buffer.from(await page.evaluate(() => {
    const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 480).data;
    const rgb = new Uint8Array(640 * 480 * 3);
    for (let i = 0; i < 640 * 480; i++) { rgb[3 * i] = data[4 * i]; rgb[3 * i + 1] = data[4 * i + 1]; rgb[3 * i + 2] = data[4 * i + 2]; }
    return Array.from(rgb);
  }));
}

// How many pixels of two RGB images differ.
export function differingPixels(a, b) {
  let differing = 0;
  for (let i = 0; i < a.length; i += 3) if (a.compare(b, i, i + 3, i, i + 3) !== 0) differing++;
  return differing;
}

// A stepped page (?step): until the passes it was given have run; n more passes; and the canvas
// once the last change is drawn.
export const settle = (page) => page.waitForFunction(() => window.ravelpix.settled());
export async function step(page, passes) {
  await page.evaluate((n) => window.ravelpix.step(n), passes);
  await settle(page);
}
export async function shown(page) {
  await settle(page);
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  return canvasRgb(page);
}

// Touches sent to the screen through Chromium's DevTools session cdp: touch(type, [[x, y], ...])
// in page coordinates. Chromium hands them to the page with the next frame, so each is sent
// once the page has had the one before.
export async function touchesOf(page, cdp) {
  await page.evaluate(() => {
    window.pointerEvents = 0;
    for (const type of ["pointerdown", "pointermove", "pointerup"])
      document.getElementById("screen").addEventListener(type, () => window.pointerEvents++);
  });
  return async (type, points) => {
    const seen = await page.evaluate(() => window.pointerEvents);
    await cdp.send("Input.dispatchTouchEvent", { type, touchPoints: points.map(([x, y], id) => ({ x, y, id })) });
    await page.waitForFunction((before) => window.pointerEvents > before, seen);
  };
}
