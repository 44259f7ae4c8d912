// The browser build against the headless host: one script, run by `ravelpix --script` and
// played into the page in its stepping mode through Debian's Chromium; the page's canvas must
// equal every screenshot pixel for pixel, and its downloads the saved files byte for byte.
// Usage: node web_equivalence_test.mjs PROGRAM SITE_FOLDER SCRIPT
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { launchChromium, serveSite } from "./site_server.mjs";

const [program, site, script] = process.argv.slice(2);
const work = fs.mkdtempSync(path.join(os.tmpdir(), "ravelpix-web-"));
let failures = 0;
const check = (ok, what) => { console.log(`${ok ? "ok  " : "FAIL"} ${what}`); if (!ok) failures++; };

// The headless run: its shots and files are what the page must show and hand over.
const headless = path.join(work, "headless");
fs.mkdirSync(headless);
execFileSync(program, ["--script", path.resolve(script)], { cwd: headless });

// An indexed PNG of the screen, as colour numbers' RGB, row by row.
function decodePng(file) {
  const bytes = fs.readFileSync(file);
  let offset = 8, width = 0, height = 0, depth = 0, palette = null;
  const data = [];
  while (offset < bytes.length) {
    const length = bytes.readUInt32BE(offset), type = bytes.toString("latin1", offset + 4, offset + 8);
    const body = bytes.subarray(offset + 8, offset + 8 + length);
    if (type === "IHDR") { width = body.readUInt32BE(0); height = body.readUInt32BE(4); depth = body[8]; }
    if (type === "PLTE") palette = body;
    if (type === "IDAT") data.push(body);
    offset += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = Math.ceil(width * depth / 8);
  const rows = [];
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i > 0 ? row[i - 1] : 0, b = previous[i], c = i > 0 ? previous[i - 1] : 0;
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
      const index = depth === 4 ? (rows[y][x >> 1] >> (x & 1 ? 0 : 4)) & 15 : rows[y][x];
      palette.copy(rgb, (y * width + x) * 3, index * 3, index * 3 + 3);
    }
  return rgb;
}

const { server, address } = await serveSite(site);
const browser = await launchChromium();
try {
  const context = await browser.newContext({ acceptDownloads: true, viewport: { width: 1300, height: 1040 } });
  const page = await context.newPage();
  const downloads = [];
  page.on("download", (download) => downloads.push(download));
  await page.goto(address + "index.html?step");
  await page.waitForFunction(() => window.ravelpix !== undefined);
  const box = await page.locator("#screen").boundingBox();
  const scale = box.width / 640;
  const settle = () => page.waitForFunction(() => window.ravelpix.settled());
  const names = { esc: "Escape", enter: "Enter", backspace: "Backspace", tab: "Tab", space: " ", hash: "#" };
  let shots = 0;
  for (const text of fs.readFileSync(script, "utf8").split("\n")) {
    const line = text.replace(/^\s+/, "");
    if (line === "" || line.startsWith("#")) continue;
    const words = line.split("#")[0].trim().split(/\s+/);
    const verb = words[0];
    if (verb === "move") {
      await page.mouse.move(box.x + (+words[1] + 0.5) * scale, box.y + (+words[2] + 0.5) * scale);
    } else if (verb === "down" || verb === "up") {
      await page.mouse[verb]({ button: words[1] || "left" });
    } else if (verb === "pass") {
      const count = words[1] ? +words[1] : 1;
      await page.evaluate((n) => window.ravelpix.step(n), count);
      await settle();
    } else if (verb === "key") {
      for (const name of words.slice(1)) await page.keyboard.press(names[name] || name);
      await settle();
    } else if (verb === "type") {
      await page.keyboard.type(line.slice(5));
      await settle();
    } else if (verb === "clock") {
      const [h, m, s] = words[1].split(":").map(Number);
      await page.evaluate((t) => window.ravelpix.setClock(t), h * 3600 + m * 60 + s);
    } else if (verb === "shot") {
      await settle();
      await page.waitForTimeout(50); // one more frame for the last change to be drawn
      const canvas = Buffer.from(await page.evaluate(() => {
        const data = document.getElementById("screen").getContext("2d").getImageData(0, 0, 640, 480).data;
        const rgb = new Uint8Array(640 * 480 * 3);
        for (let i = 0; i < 640 * 480; i++) { rgb[3 * i] = data[4 * i]; rgb[3 * i + 1] = data[4 * i + 1]; rgb[3 * i + 2] = data[4 * i + 2]; }
        return Array.from(rgb);
      }));
      const shot = decodePng(path.join(headless, words[1]));
      let differing = 0;
      for (let i = 0; i < shot.length; i += 3) if (shot.compare(canvas, i, i + 3, i, i + 3) !== 0) differing++;
      check(differing === 0, `the page shows ${words[1]} (${differing} pixels differ)`);
      shots++;
    }
  }
  await page.waitForTimeout(300);
  const saved = fs.readdirSync(headless).filter((name) => name.endsWith(".bas")).sort();
  const got = {};
  for (const download of downloads) {
    const file = path.join(work, "download-" + download.suggestedFilename());
    await download.saveAs(file);
    got[download.suggestedFilename()] = fs.readFileSync(file);
  }
  for (const name of saved)
    check(got[name] !== undefined && got[name].equals(fs.readFileSync(path.join(headless, name))),
          `the download ${name} is the saved file byte for byte`);
  check(shots > 0 && saved.length > 0, `${shots} screens and ${saved.length} files compared`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${failures === 0 ? "web equivalence test passed" : failures + " failure(s)"}`);
process.exit(failures === 0 ? 0 : 1);
