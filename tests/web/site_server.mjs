// What the browser test and the browser measurements share: the site served on the loopback
// only, from this process or as `make serve-web` serves it, and Debian's Chromium, quiet and
// offline.
import { spawn } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium } from "playwright-core";

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".svg": "image/svg+xml",
                ".webmanifest": "application/manifest+json", ".gif": "image/gif",
                ".png": "image/png" };

// Serves the files of one folder; resolves to the server, its address and the paths asked
// for, in order. A path that hold(path) gives a promise for is answered once it settles.
export async function serveSite(site, hold = () => null) {
  const requests = [];
  const server = http.createServer(async (request, response) => {
    const asked = new URL(request.url, "http://127.0.0.1").pathname;
    requests.push(asked);
    await hold(asked);
    const name = path.join(site, path.basename(asked) || "index.html");
    if (!fs.existsSync(name)) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { "Content-Type": types[path.extname(name)] || "application/octet-stream" });
    response.end(fs.readFileSync(name));
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return { server, address: `http://127.0.0.1:${server.address().port}/`, requests };
}

// The site as `make serve-web` serves it (scripts/serve-web.py, on a free port); resolves to its
// address, the paths asked for, in order, and stop().
export async function serveWeb(site) {
  const server = spawn("python3", [new URL("../../scripts/serve-web.py", import.meta.url).pathname, site, "0"],
                       { stdio: ["ignore", "pipe", "pipe"] });
  const requests = [];
  // Its log, a line a request: 127.0.0.1 - - [date] "GET /path HTTP/1.1" 200 -
  server.stderr.on("data", (data) => {
    for (const [, asked] of data.toString().matchAll(/"[A-Z]+ (\S+) HTTP/g)) requests.push(new URL(asked, "http://127.0.0.1").pathname);
  });
  const port = await new Promise((resolve, reject) => {
    server.stdout.on("data", (data) => { const found = /127\.0\.0\.1:(\d+)/.exec(data.toString()); if (found) resolve(found[1]); });
    server.on("exit", () => reject(new Error("serve-web.py did not start")));
  });
  return { address: `http://127.0.0.1:${port}/`, requests, stop: () => server.kill() };
}

// Every page of it finds its site's storage kept (persistent), as Chromium keeps an installed
// app's: a headless profile is refused, and the page would say so in the prompt box, which the
// tests that hold its screens to the headless host's do not expect. The recordings test asks
// for the refusal where it means to.
export async function launchChromium() {
  const browser = await chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", ...(process.getuid() === 0 ? ["--no-sandbox"] : [])],
  });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options) => {
    const context = await newContext(options);
    await context.addInitScript(() => { if (navigator.storage) navigator.storage.persist = async () => true; });
    return context;
  };
  return browser;
}
