// What the page's recordings cost, in headless Chromium: a pass with the page's recorder against
// a pass without it (two sites side by side, round by round, idle and stamping the square, in
// the stepping mode); the page's time-lapse of the benchmarks' minute of painting against
// BM_timelapse_minute natively, timed under the same load; and the two sites' size gzipped.
// SITE_WITHOUT is a site without the recordings: the page as it was before them, for the size;
// for the pass, the same page built with its runs' input unwatched (page_run.cpp's watch line
// left out), so that only the recorder differs.
// Usage: node bench/page_recordings_measure.mjs SITE_WITHOUT SITE_WITH build/bench/ravelpix_bench
//        (with tests/web's node_modules installed)
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const [without, withRecorder, nativeBench] = process.argv.slice(2).map((argument) => path.resolve(argument));
const rounds = 15;
const { serveSite, launchChromium } = await import(path.resolve("tests/web/site_server.mjs"));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const spread = (values, digits) =>
  `median ${median(values).toFixed(digits)} (${Math.min(...values).toFixed(digits)}-${Math.max(...values).toFixed(digits)})`;

// The benchmarks' minute of painting (bench/ravelpix_bench.cpp, minute_script), without its
// farewell: the run stands at its end, whose time-lapse the page makes.
function minuteScript() {
  let script = "clock 10:00:00\n";
  const toolButtons = [[305, 185], [305, 219], [305, 236], [305, 253], [322, 185], [322, 202], [322, 253], [322, 236],
                       [305, 202], [322, 219]];
  for (let i = 0; i < 300; ++i) {
    if (i % 30 === 0) script += `move ${toolButtons[i / 30][0]} ${toolButtons[i / 30][1]}\ndown\npass\nup\n`;
    const fill = i >= 270;
    script += `move ${60 + i * 13 % 180} ${40 + i * 7 % 180}` +
              (fill ? "\ndown\npass\nup\npass 99\n" : `\ndown\npass 25\nmove ${80 + i * 11 % 160} ${60 + i * 5 % 150}\npass 25\nup\npass 49\n`);
    if (i % 60 === 59) script += `clock 10:00:${10 + Math.floor(i / 60) * 10}\n`;
  }
  return script;
}

const browser = await launchChromium();
const servers = [];
async function openSite(site) {
  const served = await serveSite(site);
  servers.push(served.server);
  const page = await (await browser.newContext({ viewport: { width: 1300, height: 1040 } })).newPage();
  await page.goto(served.address + "index.html?step");
  await page.waitForFunction(() => window.ravelpix !== undefined && window.ravelpix.frames() > 0);
  return page;
}
// Microseconds a pass, as the page times its run of granted passes.
const pagePass = (page, count) => page.evaluate((n) => {
  window.ravelpix.step(n);
  return window.ravelpix.lastRunMs() * 1000 / n;
}, count);

const pages = [await openSite(without), await openSite(withRecorder)];
const passes = {};
for (const [what, count, buttons] of [["idle", 100000, false], ["stamping the square", 20000, true]]) {
  for (const page of pages) {
    const box = await page.locator("#screen").boundingBox();
    await page.mouse.move(box.x + 155 * box.width / 640, box.y + 125 * box.width / 640);
    if (buttons) await page.mouse.down();
    await pagePass(page, 200000); // the browser compiles the hot functions fully only after a while
  }
  const times = [[], []], ratios = [];
  for (let round = 0; round < rounds; round++) {
    for (const [i, page] of pages.entries()) times[i].push(await pagePass(page, count));
    ratios.push(times[1][round] / times[0][round]);
  }
  for (const page of pages) if (buttons) await page.mouse.up();
  passes[what] = `without ${spread(times[0], 3)} µs, with the recorder ${spread(times[1], 3)} µs, ` +
                 `with/without round by round ${spread(ratios, 3)}, fastest/fastest ${(Math.min(...times[1]) / Math.min(...times[0])).toFixed(3)}`;
}

// The time-lapse of the minute, made by the page of its run (its recording replayed from a
// file, every frame compared and encoded), against the native benchmark in the same run.
const page = pages[1];
page.on("dialog", (dialog) => dialog.accept()); // the painted run before it goes
await page.evaluate((text) => window.ravelpix.drop(new File([text], "minute.script")), minuteScript());
await page.waitForFunction(() => !document.getElementById("faster-button").hidden);
await page.evaluate(() => window.ravelpix.step(40000));
const gifs = [], natives = [];
let bytes = 0;
for (let round = 0; round < 7; round++) {
  const made = await page.evaluate(() => {
    let size = 0;
    window.Module.ravelpixDownload = (gif) => { size = gif.length; };
    const start = performance.now();
    window.Module._ravelpix_download_timelapse(window.Module.ravelpixHost);
    return { ms: performance.now() - start, size };
  });
  gifs.push(made.ms);
  bytes = made.size;
  natives.push(JSON.parse(execFileSync(nativeBench, ["--benchmark_filter=^BM_timelapse_minute$", "--benchmark_format=json"]).toString())
    .benchmarks[0].real_time);
}
await browser.close();
for (const server of servers) server.close();

const gzipped = (site) => fs.readdirSync(site).filter((file) => !file.endsWith(".gz"))
  .reduce((sum, file) => sum + zlib.gzipSync(fs.readFileSync(path.join(site, file)), { level: 9 }).length, 0);
for (const [what, line] of Object.entries(passes)) console.log(`a pass ${what}: ${line}`);
console.log(`the minute's time-lapse in the page: ${spread(gifs, 0)} ms (${(bytes / 1000).toFixed(0)} KB); ` +
            `BM_timelapse_minute natively: ${spread(natives, 0)} ms; page/native ${(median(gifs) / median(natives)).toFixed(2)}`);
const [before, after] = [gzipped(without), gzipped(withRecorder)];
console.log(`the site gzipped: ${(before / 1024).toFixed(1)} KiB without the recordings, ${(after / 1024).toFixed(1)} KiB with them ` +
            `(${((after - before) / 1024).toFixed(1)} KiB more)`);
