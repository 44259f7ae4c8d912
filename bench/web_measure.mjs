// The browser build's figures in headless Chromium from a local server: time to the first
// frame after navigation (median of 7 fresh contexts), an idle tab's share of a core, the cost
// of a pass in wasm (idle, and stamping the square, from runs of passes in the stepping mode),
// the site's size gzipped and what `make serve-web` sends on a first visit.
// Given the native benchmark binary, each run of passes in the page is followed by the same
// pass natively, so both are timed under the same load; the ratio is taken round by round.
// Usage: node bench/web_measure.mjs SITE_FOLDER [build/bench/ravelpix_bench]
//        (with tests/web's node_modules installed)
import { execFileSync, spawn } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const [site, nativeBench] = process.argv.slice(2);
const rounds = 15;
const { serveSite, launchChromium } = await import(path.resolve("tests/web/site_server.mjs"));
const { server, address: root } = await serveSite(site);
const address = root + "index.html";
const browser = await launchChromium();
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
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

// An idle tab: the share of a core its renderer's main thread is busy over 30 s (CDP
// Performance.getMetrics' TaskDuration), the pointer standing, no key waiting.
const idleSeconds = Number(process.env.IDLE_SECONDS || 30);
let idleShare = null;
{
  const idleContext = await browser.newContext();
  const idlePage = await idleContext.newPage();
  await idlePage.goto(address);
  await idlePage.waitForFunction(() => window.ravelpix && window.ravelpix.frames() > 0);
  const cdp = await idleContext.newCDPSession(idlePage);
  await cdp.send("Performance.enable");
  const busy = async () => (await cdp.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
  await new Promise((resolve) => setTimeout(resolve, 2000));
  const before = await busy(), start = Date.now();
  await new Promise((resolve) => setTimeout(resolve, idleSeconds * 1000));
  idleShare = (await busy() - before) / ((Date.now() - start) / 1000);
  await idleContext.close();
}

const context = await browser.newContext();
const page = await context.newPage();
await page.goto(address + "?step");
await page.waitForFunction(() => window.ravelpix !== undefined);
// Microseconds a pass: the page times each run of granted passes from its first pass to the
// end of its last, so neither the page's waking nor its noticing the end is counted.
const pagePass = (count) => page.evaluate(async (n) => {
  const target = window.ravelpix.passes() + n;
  window.ravelpix.step(n);
  while (window.ravelpix.passes() < target) await new Promise((r) => setTimeout(r, 0));
  return window.ravelpix.lastRunMs() * 1000 / n;
}, count);
const nativePass = (name) => JSON.parse(execFileSync(nativeBench, [
  `--benchmark_filter=^${name}$`, "--benchmark_min_time=0.05", "--benchmark_format=json"]).toString())
  .benchmarks[0].cpu_time / 1000;
const measure = async (count, benchmark) => {
  // The browser compiles the hot functions fully only after they have run a while.
  await pagePass(200000);
  const wasm = [], native = [], ratios = [];
  for (let i = 0; i < rounds; i++) {
    wasm.push(await pagePass(count));
    if (!nativeBench) continue;
    native.push(nativePass(benchmark));
    ratios.push(wasm[i] / native[i]);
  }
  return { wasm, native, ratios };
};
const spread = (values, digits) => `median ${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}-${Math.max(...values).toFixed(digits)})`;
const report = (what, { wasm, native, ratios }) => {
  let line = `a pass ${what}: wasm ${spread(wasm, 3)} µs`;
  if (native.length) {
    line += `, native ${spread(native, 3)} µs, wasm/native ${spread(ratios, 2)}`;
    // The fastest runs of each are the ones the machine's other work disturbed least.
    line += `, fastest/fastest ${(Math.min(...wasm) / Math.min(...native)).toFixed(2)}`;
  }
  console.log(line);
};

await page.mouse.move(600, 400);
const idle = await measure(100000, "BM_pass_idle");
const box = await page.locator("#screen").boundingBox();
await page.mouse.move(box.x + 155 * box.width / 640, box.y + 125 * box.width / 640);
await page.mouse.down();
const square = await measure(20000, "BM_pass_square");
await page.mouse.up();
await browser.close();
server.close();

let gzipped = 0;
for (const name of fs.readdirSync(site).filter((file) => !file.endsWith(".gz")))
  gzipped += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;

// What `make serve-web` sends on a first visit, service worker's fetches included: the bodies
// as they came over the wire.
const served = await new Promise((resolve, reject) => {
  const child = spawn("python3", [path.resolve("scripts/serve-web.py"), site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  child.stdout.on("data", (data) => { const port = /127\.0\.0\.1:(\d+)/.exec(data.toString()); if (port) resolve({ child, port: port[1] }); });
  child.on("error", reject);
});
const visitor = await launchChromium();
let sent = 0;
{
  const visit = await visitor.newContext();
  const page = await visit.newPage();
  const cdp = await visit.newCDPSession(page);
  visit.on("response", async (response) => {
    const sizes = await response.request().sizes().catch(() => null);
    if (sizes) sent += sizes.responseBodySize + sizes.responseHeadersSize;
  });
  await page.goto(`http://127.0.0.1:${served.port}/`);
  await page.waitForFunction(() => window.ravelpix && window.ravelpix.frames() > 0);
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => (await (await caches.open("ravelpix-site")).keys()).length >= 7);
  await cdp.detach();
}
await visitor.close();
served.child.kill();
console.log(`first frame after navigation: median ${median(firsts).toFixed(1)} ms of ${firsts.map((t) => t.toFixed(0)).join(", ")}`);
console.log(`an idle tab over ${idleSeconds} s: ${(idleShare * 100).toFixed(2)} % of a core`);
report("idle", idle);
report("stamping the square", square);
console.log(`the site: ${(gzipped / 1024).toFixed(1)} KiB gzipped; make serve-web sends ${(sent / 1024).toFixed(1)} KiB on a first visit`);
