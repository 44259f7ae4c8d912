// Watching a shared session in the page (?watch=SESSION[&server=ws://HOST:PORT]): its lines
// read from the session's stream on the server, from its first line to the painter's last (the
// digest line), and handed to the page's player a line at a time, each with its line end. A
// line comes as the painter's live message brings it; whatever the live messages did not bring
// (lines from before the page came, or from while its connection was away) is asked of the
// stream by its place, so every line comes once and in order and a dropped connection resumes
// from the last line it had. The page only listens and asks: it publishes nothing into any
// session, and the server lets it do nothing else. Bundled with the client library into the
// site's watch.js, which the page loads only to watch.
import { errors, wsconnect } from "@nats-io/nats-core";

export const defaultServer = "ws://127.0.0.1:4223";

// As a painter makes them: nothing else is taken for a session, so no name can reach the
// server as a subject of another meaning.
const sessionName = /^[a-z0-9]{12}$/;
// How long a session that is not on the server yet is waited for: its painter may have only
// just started.
const sessionStartPatience = 30000;
// Live lines kept ahead of the one wanted next; those beyond are asked for in their turn.
const liveAhead = 4096;
// The painter's last line starts so.
const digest = [..."digest "].map((character) => character.charCodeAt(0));

// The session and server the page's address names: { session, server }, or { error } saying
// what is wrong, before anything connects.
export function watchAddress(query) {
  const session = query.get("watch") ?? "";
  if (!sessionName.test(session))
    return { error: `"${session}" is no session: a session is 12 lower-case letters and digits` };
  const server = query.get("server") ?? defaultServer;
  let url = null;
  try { url = new URL(server); } catch (error) { /* said below */ }
  if (!url || (url.protocol !== "ws:" && url.protocol !== "wss:") || !url.host)
    return { error: `"${server}" is no session server: give its websocket address, ws://HOST:PORT or wss://HOST:PORT` };
  return { session, server };
}

// Reads the session into feed: feed.append(bytes) for each line with its line end,
// feed.end() after the last, or feed.fail(message) when the session cannot be watched
// ("line N: ..." for a line that cannot be one). Resolves to { stop() }, which ends the reading
// and the connection (the person took over, say).
export async function watchSession({ session, server }, feed) {
  let connection;
  try {
    connection = await wsconnect({ servers: server, maxReconnectAttempts: -1, reconnectTimeWait: 1000 });
  } catch (error) {
    feed.fail(`cannot reach ${server}: ${error.message}`);
    return { stop() {} };
  }
  const stream = `RAVELPIX_${session}`;
  const live = new Map(); // lines that came live, by their place in the stream
  let next = 1; // the stream sequence of the line wanted next
  let stopped = false;
  let wake = () => {};
  const sleep = (ms) => new Promise((resolve) => {
    const timer = setTimeout(resolve, ms);
    wake = () => { clearTimeout(timer); resolve(); };
  });
  const stop = () => {
    stopped = true;
    wake();
    connection.close().catch(() => {});
  };
  // Listening before the first line is asked for, so that no line falls between the two.
  connection.subscribe(`ravelpix.live.${session}`, {
    callback: (error, message) => {
      if (error) return;
      const sequence = Number(message.headers?.get("Ravelpix-Sequence"));
      if (!Number.isSafeInteger(sequence) || sequence < next || live.size >= liveAhead) return;
      live.set(sequence, message.data);
      if (sequence === next) wake();
    },
  });
  (async () => {
    for await (const status of connection.status()) if (status.type === "reconnect") wake();
  })().catch(() => {});

  // The stream's message at a place: its bytes, "none" when it has none there yet, "missing"
  // when there is no stream, or "away" when the server did not answer.
  const fetchLine = async (sequence) => {
    try {
      const reply = await connection.request(`$JS.API.DIRECT.GET.${stream}`, JSON.stringify({ seq: sequence }),
                                             { timeout: 3000 });
      if (reply.headers?.hasError) return "none";
      return reply.data;
    } catch (error) {
      if (error instanceof errors.RequestError && error.isNoResponders()) return "missing";
      return "away";
    }
  };

  const started = Date.now();
  let found = false;
  const follow = async () => {
    while (!stopped) {
      const sequence = next;
      let line = live.get(sequence);
      for (const place of live.keys()) if (place <= sequence) live.delete(place);
      if (line === undefined) {
        const got = await fetchLine(sequence);
        if (stopped) return;
        if (typeof got === "string") {
          if (got === "missing" && !found && Date.now() - started > sessionStartPatience) {
            feed.fail(`there is no session ${session} on ${server}`);
            return;
          }
          found = found || got !== "missing";
          if (!live.has(sequence)) await sleep(got === "missing" ? 250 : 1000);
          continue;
        }
        found = true;
        line = got;
      }
      if (line.includes(10) || line.includes(13)) {
        feed.fail(`line ${sequence}: a message of the session holds more than one line`);
        return;
      }
      const withEnd = new Uint8Array(line.length + 1);
      withEnd.set(line);
      withEnd[line.length] = 10;
      feed.append(withEnd);
      next = sequence + 1;
      if (digest.every((byte, at) => line[at] === byte)) {
        feed.end();
        return;
      }
    }
  };
  follow().finally(stop);
  return { stop };
}
