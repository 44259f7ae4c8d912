// The three engines the page is held in, behind one small interface: Debian's Chromium
// (playwright-core), Firefox ESR (puppeteer-core over WebDriver BiDi) and WebKitGTK
// (WebKitWebDriver with selenium-webdriver, under an Xvfb of its own). Coordinates are CSS
// pixels of the viewport; screenshots are PNGs in device pixels. WebKitGTK's device scale is
// GDK_SCALE, a whole number fixed when it starts, and it has one window: each page of it is
// that window, and pages of another scale need another launch.
import { spawn, execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import puppeteer from "puppeteer-core";
import { Builder, By, Key, Origin } from "selenium-webdriver";
import { launchChromium } from "./site_server.mjs";

export const engines = ["chromium", "firefox", "webkit"];

// The CPU seconds the processes this one started (the browsers, their drivers and Xvfb) have
// used so far.
const ticks = Number(execFileSync("getconf", ["CLK_TCK"]).toString());
export function childrenCpuSeconds() {
  const parents = new Map();
  const used = new Map();
  for (const entry of fs.readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try { stat = fs.readFileSync(`/proc/${entry}/stat`, "latin1"); } catch (error) { continue; }
    const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
    parents.set(+entry, +fields[1]);
    used.set(+entry, (+fields[11] + +fields[12]) / ticks);
  }
  let total = 0;
  for (const [pid, seconds] of used) {
    for (let up = parents.get(pid); up !== undefined && up > 1; up = parents.get(up))
      if (up === process.pid) { total += seconds; break; }
  }
  return total;
}

// Keys by the names the tests use (the script language's where they differ).
const keyNames = { Escape: "Escape", Enter: "Enter", Backspace: "Backspace", Tab: "Tab" };

// Until fn() (in this process) is true, polled; fails after 10 s.
async function until(fn, what) {
  for (const start = Date.now(); !(await fn());) {
    if (Date.now() - start > 10000) throw new Error("timed out waiting for " + what);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// A page of playwright's (Chromium) or puppeteer's (Firefox), whose calls are alike but for
// the screenshot and the file chooser.
function pageOf(page, context, { screenshot, setFiles }) {
  const errors = [];
  page.on("console", (message) => { if (message.type() === "error") errors.push(message.text()); });
  page.on("pageerror", (error) => errors.push(error.message));
  return {
    errors,
    goto: (address) => page.goto(address),
    reload: () => page.reload(),
    evaluate: (fn, argument) => page.evaluate(fn, argument),
    screenshot,
    mouse: (action, x, y) => action === "move" ? page.mouse.move(x, y) : page.mouse[action](),
    press: (key) => page.keyboard.press(keyNames[key] || key),
    type: (text) => page.keyboard.type(text),
    setFiles,
    close: () => context.close(),
  };
}

// ---- Chromium ------------------------------------------------------------------------------
async function launchChromiumEngine() {
  const browser = await launchChromium();
  return {
    name: "chromium",
    async newPage({ width, height, scale = 1 }) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale, acceptDownloads: true });
      const page = await context.newPage();
      return pageOf(page, context, {
        screenshot: () => page.screenshot(),
        setFiles: (selector, file) => page.setInputFiles(selector, file),
      });
    },
    close: () => browser.close(),
  };
}

// ---- Firefox -------------------------------------------------------------------------------
async function launchFirefox() {
  const browser = await puppeteer.launch({ browser: "firefox", executablePath: "/usr/bin/firefox-esr", headless: true });
  return {
    name: "firefox",
    async newPage({ width, height, scale = 1 }) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: scale });
      return pageOf(page, context, {
        screenshot: async () => Buffer.from(await page.screenshot()),
        setFiles: async (selector, file) => (await page.$(selector)).uploadFile(file),
      });
    },
    close: () => browser.close(),
  };
}

// ---- WebKitGTK -----------------------------------------------------------------------------
const freePort = () => new Promise((resolve) => {
  const probe = http.createServer().listen(0, "127.0.0.1", () => { const { port } = probe.address(); probe.close(() => resolve(port)); });
});

// An X server of its own; resolves to it and its display number.
async function startXvfb() {
  const xvfb = spawn("Xvfb", ["-displayfd", "3", "-screen", "0", "1920x1200x24", "-nolisten", "tcp"],
                     { stdio: ["ignore", "ignore", "ignore", "pipe"] });
  const display = await new Promise((resolve, reject) => {
    xvfb.stdio[3].on("data", (data) => resolve(data.toString().trim()));
    xvfb.on("exit", () => reject(new Error("Xvfb did not start")));
  });
  return { xvfb, display };
}

async function launchWebKit(scale) {
  const { xvfb, display } = await startXvfb();
  const port = await freePort();
  const driverLog = [];
  const driver = spawn("/usr/bin/WebKitWebDriver", [`--port=${port}`], {
    env: { ...process.env, DISPLAY: ":" + display, GDK_SCALE: String(scale) }, stdio: ["ignore", "pipe", "pipe"] });
  // The page's console goes to MiniBrowser's standard output, which the driver passes on.
  for (const stream of [driver.stdout, driver.stderr]) stream.on("data", (data) => driverLog.push(data.toString()));
  await until(() => fetch(`http://127.0.0.1:${port}/status`).then((r) => r.ok, () => false), "WebKitWebDriver");
  const session = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
    browserName: "MiniBrowser",
    "webkitgtk:browserOptions": {
      binary: "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
      args: ["--automation", "--enable-write-console-messages-to-stdout=true"],
    },
  }).build();
  // The driver runs a function given as its source, its argument as arguments[0]; an async
  // function's result is waited for.
  const evaluate = (fn, argument) => session.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     Promise.resolve((${fn.toString()})(arguments[0])).then(done, (error) => done({ evaluateError: String(error) }));`,
    argument === undefined ? null : argument).then((result) => {
      if (result && result.evaluateError) throw new Error(result.evaluateError);
      return result;
    });
  const pointer = () => session.actions({ async: true });
  return {
    name: "webkit",
    scale,
    async newPage({ width, height }) {
      await session.manage().window().setRect({ width, height });
      // The window's outer size is set: the viewport is made the size asked for.
      const inner = await session.executeScript("return [innerWidth, innerHeight]");
      if (inner[0] !== width || inner[1] !== height) {
        const rect = await session.manage().window().getRect();
        await session.manage().window().setRect({ width: rect.width + width - inner[0], height: rect.height + height - inner[1] });
      }
      const errors = [];
      const logged = driverLog.length;
      return {
        errors,
        consoleErrors: () => driverLog.slice(logged).join("").split("\n").filter((line) => /CONSOLE .*ERROR/.test(line)),
        goto: (address) => session.get(address),
        reload: () => session.navigate().refresh(),
        evaluate,
        screenshot: async () => Buffer.from(await session.takeScreenshot(), "base64"),
        mouse: (action, x, y) => {
          if (action === "move") return pointer().move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT }).perform();
          return pointer()[action === "down" ? "press" : "release"]().perform();
        },
        press: (key) => pointer().sendKeys(Key[{ Escape: "ESCAPE", Enter: "ENTER", Backspace: "BACK_SPACE", Tab: "TAB" }[key]] || key).perform(),
        type: (text) => pointer().sendKeys(text).perform(),
        setFiles: (selector, file) => session.findElement(By.css(selector)).sendKeys(file),
        close: () => session.get("about:blank"),
      };
    },
    async close() {
      await session.quit().catch(() => {});
      driver.kill();
      xvfb.kill();
    },
  };
}

// One first visit of address in WebKitGTK with an HTTP cache, as a user's browser has one
// (webkit_visit.py, through WebKitGTK's own API); resolves once the page's service worker is
// active.
export async function webkitVisitWithCache(address) {
  const { xvfb, display } = await startXvfb();
  try {
    const visit = spawn("/usr/bin/python3", [new URL("webkit_visit.py", import.meta.url).pathname, address],
                        { env: { ...process.env, DISPLAY: ":" + display }, stdio: ["ignore", "ignore", "inherit"] });
    const status = await new Promise((resolve) => visit.on("exit", resolve));
    if (status !== 0) throw new Error(`webkit_visit.py ended with status ${status}`);
  } finally {
    xvfb.kill();
  }
}

export function launch(engine, { scale = 1 } = {}) {
  if (engine === "chromium") return launchChromiumEngine();
  if (engine === "firefox") return launchFirefox();
  if (engine === "webkit") return launchWebKit(scale);
  throw new Error(`no engine ${engine} (${engines.join(", ")})`);
}
