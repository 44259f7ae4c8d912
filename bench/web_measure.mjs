// The browser build's figures in each engine (Chromium, Firefox ESR, WebKitGTK), side by side
// in one run: time to the first frame after navigation (median of 7 fresh contexts), an idle
// page's share of a core above a blank page's (the CPU of the engine's processes) beside that of
// a page that only changes a clock each second (bench/clock_only.html), what a first visit of
// `make serve-web` sends (service worker included, the bytes on the wire), and the cost of a
// pass in wasm (idle, and stamping the square, from runs of a million and 200,000 passes in the
// stepping mode, long against the millisecond Firefox and WebKit time them in) against the same
// pass natively, timed under the same load, the ratio taken round by round.
// Then Lighthouse (mobile) on the served page in Chromium.
// Usage: node bench/web_measure.mjs SITE_FOLDER [build/bench/ravelpix_bench] [ENGINE...]
//        (with tests/web's node_modules installed; IDLE_SECONDS, 30 unless set)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import net from "node:net";
import path from "node:path";
import zlib from "node:zlib";

const [site, nativeBench, ...chosen] = process.argv.slice(2);
const rounds = 15;
const idleSeconds = Number(process.env.IDLE_SECONDS || 30);
const tests = path.resolve("tests/web");
const { serveSite, serveWeb } = await import(path.join(tests, "site_server.mjs"));
const { childrenCpuSeconds, engines, launch } = await import(path.join(tests, "engines.mjs"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function pageUntil(page, condition) {
  for (const start = Date.now(); !(await page.evaluate(condition));) {
    if (Date.now() - start > 20000) throw new Error("timed out");
    await sleep(10);
  }
}
const shown = (page) => pageUntil(page, () => window.ravelpix !== undefined && window.ravelpix.frames() > 0);

// `make serve-web` behind a loopback relay that counts the bytes it sends to the browser (and
// its own address, for Lighthouse, which waits in vain on the relay's connections).
async function servedAndCounted() {
  const served = await serveWeb(site);
  const port = new URL(served.address).port;
  const counted = { bytes: 0 };
  const relay = net.createServer((socket) => {
    const upstream = net.connect(+port, "127.0.0.1");
    socket.pipe(upstream);
    upstream.on("data", (data) => { counted.bytes += data.length; socket.write(data); });
    upstream.on("end", () => socket.end());
    for (const end of [socket, upstream]) end.on("error", () => { socket.destroy(); upstream.destroy(); });
  });
  await new Promise((resolve) => relay.listen(0, "127.0.0.1", resolve));
  return { counted, address: `http://127.0.0.1:${relay.address().port}/`, direct: served.address,
           stop: () => { relay.close(); served.stop(); } };
}

async function cpuOver(seconds) {
  await sleep(2000); // what loading left to do
  const before = childrenCpuSeconds(), start = Date.now();
  await sleep(seconds * 1000);
  return (childrenCpuSeconds() - before) / ((Date.now() - start) / 1000);
}

const nativePass = (name) => JSON.parse(execFileSync(nativeBench, [
  `--benchmark_filter=^${name}$`, "--benchmark_min_time=0.05", "--benchmark_format=json"]).toString())
  .benchmarks[0].cpu_time / 1000;

async function measure(engine, { address, benchAddress }) {
  const figures = { engine };
  // First frames, each in a fresh context (WebKitGTK: a fresh browser).
  const firsts = [];
  let browser = await launch(engine);
  for (let i = 0; i < 7; i++) {
    if (engine === "webkit" && i > 0) { await browser.close(); browser = await launch(engine); }
    const page = await browser.newPage({ width: 1300, height: 1040 });
    await page.goto(address + "index.html");
    await shown(page);
    firsts.push(await page.evaluate(() => window.ravelpixFirstFrame));
    await page.close();
  }
  figures.firsts = firsts;

  // An idle page beside a blank one, the pointer standing, no key waiting, and beside a page
  // whose only work is a clock's eight characters once a second: what any clock of seconds costs.
  const blank = await browser.newPage({ width: 1300, height: 1040 });
  await blank.goto("about:blank");
  figures.blank = await cpuOver(idleSeconds);
  await blank.close();
  const clock = await browser.newPage({ width: 1300, height: 1040 });
  await clock.goto(benchAddress + "clock_only.html");
  figures.clock = await cpuOver(idleSeconds);
  await clock.close();
  const idle = await browser.newPage({ width: 1300, height: 1040 });
  await idle.goto(address + "index.html");
  await shown(idle);
  figures.idle = await cpuOver(idleSeconds);
  await idle.close();

  // A pass in wasm, in microseconds: the page times each run of granted passes from its first
  // pass to the end of its last, so neither its waking nor its noticing the end is counted.
  const page = await browser.newPage({ width: 1300, height: 1040 });
  await page.goto(address + "index.html?step");
  await shown(page);
  const pagePass = (count) => page.evaluate(async (n) => {
    const target = window.ravelpix.passes() + n;
    window.ravelpix.step(n);
    while (window.ravelpix.passes() < target) await new Promise((resolve) => setTimeout(resolve, 0));
    return window.ravelpix.lastRunMs() * 1000 / n;
  }, count);
  const passes = async (count, benchmark) => {
    // The engine compiles the hot functions fully only after they have run a while.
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
  const [left, top, width] = await page.evaluate(() => { const box = document.getElementById("screen").getBoundingClientRect(); return [box.left, box.top, box.width]; });
  await page.mouse("move", 1290, 1030);
  figures.idlePass = await passes(1000000, "BM_pass_idle");
  await page.mouse("move", left + 155 * width / 640, top + 125 * width / 640);
  await page.mouse("down");
  figures.squarePass = await passes(200000, "BM_pass_square");
  await page.mouse("up");
  await page.close();
  await browser.close();

  // What a first visit is sent: the page, the program and the service worker's copy.
  const served = await servedAndCounted();
  const visitor = await launch(engine);
  const visit = await visitor.newPage({ width: 1300, height: 1040 });
  await visit.goto(served.address);
  await shown(visit);
  await pageUntil(visit, async () => (await navigator.serviceWorker.getRegistration())?.active?.state === "activated");
  await sleep(500); // the last responses' bytes on their way
  figures.sent = served.counted.bytes;
  await visitor.close();
  served.stop();
  return figures;
}

const { server, address } = await serveSite(site);
const bench = await serveSite(path.resolve("bench"));
const results = [];
for (const engine of chosen.length ? chosen : engines) results.push(await measure(engine, { address, benchAddress: bench.address }));
server.close();
bench.server.close();

let gzipped = 0;
for (const name of fs.readdirSync(site).filter((file) => !file.endsWith(".gz")))
  gzipped += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;

const spread = (values, digits) => `${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}-${Math.max(...values).toFixed(digits)})`;
const passLine = ({ wasm, native, ratios }) => {
  let line = `wasm ${spread(wasm, 3)} µs`;
  // The fastest runs of each are the ones the machine's other work disturbed least.
  if (native.length) line += `, native ${spread(native, 3)} µs, wasm/native ${spread(ratios, 2)}, fastest/fastest ${(Math.min(...wasm) / Math.min(...native)).toFixed(2)}`;
  return line;
};
console.log(`the site: ${(gzipped / 1024).toFixed(1)} KiB gzipped`);
for (const f of results) {
  console.log(`${f.engine}:`);
  console.log(`  first frame after navigation: median ${median(f.firsts).toFixed(1)} ms of ${f.firsts.map((t) => t.toFixed(0)).join(", ")}`);
  console.log(`  idle over ${idleSeconds} s: the page ${(f.idle * 100).toFixed(2)} % of a core, a blank page ${(f.blank * 100).toFixed(2)} %: ${((f.idle - f.blank) * 100).toFixed(2)} % above; ` +
              `a clock only ${((f.clock - f.blank) * 100).toFixed(2)} % above`);
  console.log(`  a first visit of make serve-web: ${(f.sent / 1024).toFixed(1)} KiB sent`);
  console.log(`  a pass idle: ${passLine(f.idlePass)}`);
  console.log(`  a pass stamping the square: ${passLine(f.squarePass)}`);
}

// Lighthouse's mobile preset on the served page, in Debian's Chromium.
if (!chosen.length || chosen.includes("chromium")) {
  const served = await servedAndCounted();
  const report = path.resolve("build-web/lighthouse.json");
  execFileSync(path.join(tests, "node_modules/.bin/lighthouse"), [served.direct, "--quiet", "--output=json", `--output-path=${report}`,
    `--chrome-flags=--headless=new --disable-gpu --no-first-run ${process.getuid() === 0 ? "--no-sandbox" : ""}`],
    { env: { ...process.env, CHROME_PATH: "/usr/bin/chromium" }, stdio: ["ignore", "ignore", "inherit"] });
  served.stop();
  const audit = JSON.parse(fs.readFileSync(report, "utf8"));
  const scores = Object.values(audit.categories).map((category) => `${category.title} ${Math.round(category.score * 100)}`);
  console.log(`Lighthouse (mobile): ${scores.join(", ")}; layout shift ${audit.audits["cumulative-layout-shift"].numericValue.toFixed(3)}, ` +
              `first contentful paint ${audit.audits["first-contentful-paint"].displayValue}, largest ${audit.audits["largest-contentful-paint"].displayValue}`);
}
