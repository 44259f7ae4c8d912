// The browser build's figures in headless Chromium from a local server: time to the first
// frame after navigation (median of 7 fresh contexts), the cost of a pass in wasm (idle, and
// stamping the square, timed over runs of passes in the stepping mode), and the site's size.
// Usage: node bench/web_measure.mjs SITE_FOLDER   (with tests/web's node_modules installed)
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const site = process.argv[2];
const { serveSite, launchChromium } = await import(path.resolve("tests/web/site_server.mjs"));
const { server, address: root } = await serveSite(site);
const address = root + "index.html";
const browser = await launchChromium();
const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const firsts = [];
for (let i = 0; i < 7; i++) {
  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(address);
  await page.waitForFunction(() => window.ravelpix && window.ravelpix.frames() > 0);
  // The frame's time is taken when it was shown, against the navigation's start.
  firsts.push(await page.evaluate(() => window.ravelpixFirstFrame));
  await context.close();
}
const context = await browser.newContext();
const page = await context.newPage();
await page.goto(address + "?step");
await page.waitForFunction(() => window.ravelpix !== undefined);
const timePasses = async (count) => page.evaluate(async (n) => {
  const target = window.ravelpix.passes() + n;
  const start = performance.now();
  window.ravelpix.step(n);
  while (window.ravelpix.passes() < target) await new Promise((r) => setTimeout(r, 0));
  return (performance.now() - start) * 1000 / n;
}, count);
// Microseconds a pass over 2n passes, less the same over n: (2n t2 - n t1) / n = 2 t2 - t1.
// The page notices the end of a run of passes a few milliseconds late: the difference of two
// runs of different lengths leaves that out.
const perPass = async (count) => 2 * (await timePasses(2 * count)) - (await timePasses(count));
await page.mouse.move(600, 400);
await timePasses(1000);
const idle = await perPass(100000);
const box = await page.locator("#screen").boundingBox();
await page.mouse.move(box.x + 155 * box.width / 640, box.y + 125 * box.width / 640);
await page.mouse.down();
const square = await perPass(20000);
await page.mouse.up();
await browser.close();
server.close();
let gzipped = 0;
for (const name of fs.readdirSync(site)) gzipped += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
console.log(`first frame after navigation: median ${median(firsts).toFixed(1)} ms of ${firsts.map((t) => t.toFixed(0)).join(", ")}`);
console.log(`a pass in wasm: idle ${idle.toFixed(2)} µs, stamping the square ${square.toFixed(2)} µs (stepping mode, with the page's waits)`);
console.log(`the site: ${(gzipped / 1024).toFixed(1)} KiB gzipped`);
