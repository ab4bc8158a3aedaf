'use strict';
// The WebSocket side of LiveQuery, guarded. Every write is matched against every subscription of
// its class and announced to each that matches, so what a subscription may ask and how many one
// caller may hold decide how long a write keeps the server busy. Only what the program subscribes
// to is accepted: equality on a document's collection path (`coll`), and optionally its id
// (`docId`), within the class that path starts with. A connection says `connect` once: Parse
// makes a client of every `connect` and forgets all but the last when the connection closes, so
// a second one would leave a client and its subscriptions behind for good. Subscriptions are
// counted per connection (its one client) and request id, and per address, and connections per
// address; past a bound the request is refused with an error and nothing else changes. A
// `subscribe` names a request id the connection does not hold yet (`update` changes one it
// holds). With Redis the per-address counts are shared by every LiveQuery server on it
// (live-limits.js).
//
// What the server has written to a connection and the connection has not read yet waits in the
// server's memory; a connection whose unsent bytes pass a bound is ended, and when all connections
// together hold too much, or the heap nears its limit, the slowest readers are ended first (the
// program connects again and reads its lists afresh). The keepalive counts only the answer to the
// server's own ping: a pong nobody asked for says nothing about whether the other side reads.
//
// Settings (environment): GRIDHAWK_LIVE_MAX_PER_CONNECTION (300), GRIDHAWK_LIVE_MAX_PER_ADDRESS
// (3000 subscriptions), GRIDHAWK_LIVE_MAX_CONNECTIONS_PER_ADDRESS (1500),
// GRIDHAWK_LIVE_MAX_UNSENT_BYTES (4 MiB per connection), GRIDHAWK_LIVE_MAX_UNSENT_TOTAL_BYTES
// (256 MiB over all connections), and GRIDHAWK_TRUST_PROXY, which names the caller's address as
// for REST (client-access.js).

const crypto = require('crypto');
const v8 = require('v8');
const { WSSAdapter } = require('parse-server/lib/Adapters/WebSocketServer/WSSAdapter');
const { excerpt } = require('./cloud/codec');
const { clientAddress, limitAddress } = require('./client-access');
const { memoryLimits } = require('./live-limits');
const WebSocketServer = require(require.resolve('ws', { paths: [require.resolve('parse-server')] })).Server;

function bound(name, fallback) {
  const value = Number(process.env[name] || fallback);
  return Number.isInteger(value) && value > 0 ? value : fallback;
}

// A subscribe message of the program is well under 1 KiB.
const MAX_MESSAGE_BYTES = 16 * 1024;
const MAX_PATH_CHARACTERS = 1024;

function limits() {
  return {
    perConnection: bound('GRIDHAWK_LIVE_MAX_PER_CONNECTION', 300),
    perAddress: bound('GRIDHAWK_LIVE_MAX_PER_ADDRESS', 3000),
    connectionsPerAddress: bound('GRIDHAWK_LIVE_MAX_CONNECTIONS_PER_ADDRESS', 1500),
    unsentPerConnection: bound('GRIDHAWK_LIVE_MAX_UNSENT_BYTES', 4 * 1024 * 1024),
    unsentTotal: bound('GRIDHAWK_LIVE_MAX_UNSENT_TOTAL_BYTES', 256 * 1024 * 1024),
  };
}

// How often the unsent bytes of all connections and the heap are looked at, and the share of the
// heap limit past which the slowest readers are ended (a tenth of the connections at a time, at
// most once per SHED_PAUSE_MS, so that the heap can show what the last ones freed).
const OVERLOAD_CHECK_MS = 250;
const HEAP_SHARE = 0.5;
const SHED_SHARE = 0.1;
const SHED_PAUSE_MS = 2000;
// An ended connection's close frame waits behind what it has not read; past this it is cut.
const CLOSE_GRACE_MS = 1000;
const SLOW_READER = 'the connection does not read what it is sent';
const OVERLOADED = 'the server is overloaded; connect again later';
// Names an error quotes of a query's extra keys, each cut to an excerpt.
const QUOTED_NAMES = 3;

function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function isPathText(v) {
  return typeof v === 'string' && v !== '' && v.length <= MAX_PATH_CHARACTERS;
}

function quotedNames(names) {
  const quoted = names.slice(0, QUOTED_NAMES).map((name) => excerpt(name)).join(', ');
  return names.length > QUOTED_NAMES ? `${quoted} and ${names.length - QUOTED_NAMES} more` : quoted;
}

// Why a subscription's query is not one the program sends, or null when it is.
function refusedQuery(query, classNames) {
  if (!isPlainObject(query)) return 'a subscription needs a query';
  const extra = Object.keys(query).filter((key) => key !== 'className' && key !== 'where');
  if (extra.length > 0) return `a subscription takes only className and where, not ${quotedNames(extra)}`;
  if (!classNames.includes(query.className)) return 'no such class';
  const where = query.where;
  if (!isPlainObject(where)) return 'a subscription needs where';
  const keys = Object.keys(where);
  if (!keys.includes('coll') || keys.some((key) => key !== 'coll' && key !== 'docId'))
    return 'where takes coll and, optionally, docId';
  if (!isPathText(where.coll) || where.coll.split('/')[0] !== query.className)
    return 'coll must be a collection path of the class, as text';
  if ('docId' in where && (!isPathText(where.docId) || where.docId.includes('/'))) return 'docId must be a document id, as text';
  return null;
}

// An IPv6 caller is counted by its /64, which one machine may hold whole, as the sign-in limits do.
function addressOf(request) {
  return limitAddress(clientAddress(request) || '');
}

// What a connection may have waiting: past PAUSE_AT requests not yet answered it is not read
// until it has fewer; one that still has more than CLOSE_AT (a read already under way can bring a
// few hundred small ones at once) is closed. The program sends its subscriptions (one per open
// list and visible card) at once when it connects, well below CLOSE_AT.
const PAUSE_AT = 64;
const CLOSE_AT = 4 * PAUSE_AT;
// Parse issues session tokens of 34 characters ("r:" and 32 hexadecimal digits).
const MAX_TOKEN_CHARACTERS = 64;

const UNAVAILABLE = 'unavailable: the server cannot check its LiveQuery limits now; try again later';

function refusalMessage(why, requestId) {
  return { op: 'error', code: 1, error: why, reconnect: false, ...(Number.isInteger(requestId) ? { requestId } : {}) };
}

function tokenTooLong(message) {
  return typeof message.sessionToken === 'string' && message.sessionToken.length > MAX_TOKEN_CHARACTERS;
}

// Parse's own adapter with the guard in front of each connection. Each connection's messages are
// checked and handed on one at a time, in the order sent: the per-address counts may be in Redis.
class GuardedWebSocketAdapter extends WSSAdapter {
  constructor(options) {
    super(options);
    this.options = options;
    this.classNames = options.gridhawkClassNames || [];
    this.limits = limits();
    this.addressLimits = options.gridhawkAddressLimits || memoryLimits();
    this.open = new Set(); // the connections, for the overload check
    this.lastShed = 0;
    this.heapAtShed = 0; // the heap used when connections were last ended for it
  }

  onListen() {}
  onConnection() {}
  onError() {}

  start() {
    const wss = new WebSocketServer({ server: this.options.server, maxPayload: MAX_MESSAGE_BYTES });
    wss.on('listening', () => this.onListen());
    wss.on('connection', (ws, request) => this.admit(ws, request));
    wss.on('error', (error) => this.onError(error));
    setInterval(() => this.shedIfOverloaded(), OVERLOAD_CHECK_MS).unref();
  }

  // Ends connection `ws` with `code` and `why`: the close frame is queued behind what it has not
  // read, and the connection is cut if that has not gone out shortly after. Nothing more is queued
  // for it.
  end(ws, code, why) {
    if (ws.readyState !== ws.OPEN) return;
    ws.close(code, why);
    setTimeout(() => {
      if (ws.readyState !== ws.CLOSED) ws.terminate();
    }, CLOSE_GRACE_MS).unref();
  }

  // Past the bound of all connections' unsent bytes, the connections with the most are ended until
  // half the bound is left; with the heap past HEAP_SHARE of its limit (work for every subscriber
  // of every event waiting) and larger than at the last such round, a tenth of the connections,
  // those with the most unsent first.
  shedIfOverloaded() {
    let total = 0;
    for (const ws of this.open) total += ws.bufferedAmount;
    const heap = v8.getHeapStatistics();
    const now = Date.now();
    // The work already queued stays after its connections are ended: only a heap that still
    // grows calls for more.
    if (heap.used_heap_size <= HEAP_SHARE * heap.heap_size_limit) this.heapAtShed = 0;
    const heapFull = this.heapAtShed === 0 ? heap.used_heap_size > HEAP_SHARE * heap.heap_size_limit : heap.used_heap_size > this.heapAtShed;
    const shedForHeap = heapFull && now - this.lastShed >= SHED_PAUSE_MS;
    if (total <= this.limits.unsentTotal && !shedForHeap) return;
    const slowest = [...this.open].filter((ws) => ws.readyState === ws.OPEN).sort((a, b) => b.bufferedAmount - a.bufferedAmount);
    const atLeast = shedForHeap ? Math.ceil(slowest.length * SHED_SHARE) : 0;
    let ended = 0;
    for (const ws of slowest) {
      if (ended >= atLeast && total <= this.limits.unsentTotal / 2) break;
      total -= ws.bufferedAmount;
      this.end(ws, 1013, OVERLOADED);
      ended += 1;
    }
    this.lastShed = now;
    if (shedForHeap) this.heapAtShed = heap.used_heap_size;
    console.error(`LiveQuery: overloaded (${Math.round(total / 1048576)} MiB unsent, heap ${Math.round(heap.used_heap_size / 1048576)} MiB): ended ${ended} connections`);
  }

  // Bounds what the server holds for `ws` that it has not read, and makes its keepalive count only
  // the answer to the server's own ping (Parse's takes any pong and clears its `waitingForPong`).
  guardOutput(ws) {
    const send = ws.send.bind(ws);
    ws.send = (data, ...rest) => {
      if (ws.readyState !== ws.OPEN) return;
      send(data, ...rest);
      if (ws.bufferedAmount > this.limits.unsentPerConnection) this.end(ws, 1008, SLOW_READER);
    };
    const ping = ws.ping.bind(ws);
    let asked = null;
    ws.ping = () => {
      asked = crypto.randomBytes(8);
      ping(asked);
    };
    return () => {
      ws.removeAllListeners('pong');
      ws.on('pong', (data) => {
        if (asked && Buffer.isBuffer(data) && data.equals(asked)) {
          asked = null;
          ws.waitingForPong = false;
        }
      });
    };
  }

  close() {}

  // Gives back `n` places of `kind` an address held; a release that fails is only logged.
  give(kind, address, n) {
    if (n > 0)
      this.addressLimits.give(kind, address, n).catch((error) => console.error(`LiveQuery limits: could not give back ${n} ${kind}: ${error.message || error}`));
  }

  admit(ws, request) {
    const address = addressOf(request);
    // The request ids of this connection's subscriptions, whether it has said `connect`, and the
    // messages it has waiting.
    const held = new Set();
    const state = { held, connected: false, closed: false, pending: 0, admitted: false };
    // Until the address's count answers, messages wait behind it.
    state.turn = this.addressLimits.take('connections', address, this.limits.connectionsPerAddress).then(
      (taken) => {
        if (state.closed) {
          if (taken) this.give('connections', address, 1);
          return;
        }
        if (taken) state.admitted = true;
        else ws.close(1008, 'too many connections from this address');
      },
      (error) => {
        console.error(`LiveQuery limits: ${error.message || error}`);
        ws.close(1013, UNAVAILABLE);
      },
    );
    this.open.add(ws);
    const keepalive = this.guardOutput(ws);
    ws.on('close', () => {
      this.open.delete(ws);
      state.closed = true;
      if (state.admitted) this.give('connections', address, 1);
      this.give('subscriptions', address, held.size);
      held.clear();
    });
    // A subscription Parse refused (its session ended, its permissions) holds no place; the
    // program subscribes again on the same request id once it has signed in again.
    ws.gridhawkRefused = (requestId) => {
      if (held.delete(requestId)) this.give('subscriptions', address, 1);
    };
    // Parse's socket wrapper reads messages through `onmessage`; it gets only what passes.
    Object.defineProperty(ws, 'onmessage', {
      configurable: true,
      get: () => undefined,
      set: (handler) => {
        ws.on('message', (data, isBinary) => this.receive(ws, state, address, isBinary ? null : data.toString('utf8'), handler));
      },
    });
    this.onConnection(ws);
    keepalive();
  }

  receive(ws, state, address, text, handler) {
    if (ws.readyState !== ws.OPEN) return;
    if (state.pending >= CLOSE_AT) {
      ws.close(1008, 'too many requests waiting');
      return;
    }
    state.pending += 1;
    if (state.pending >= PAUSE_AT) ws.pause();
    state.turn = state.turn
      .then(async () => {
        const refusal = await this.refusal(text, address, state);
        if (refusal) {
          if (!state.closed) ws.send(JSON.stringify(refusal));
          return;
        }
        // Parse handles the request in a turn of live-clients.js, which it names here.
        ws.gridhawkTurn = null;
        handler({ data: text });
        if (ws.gridhawkTurn) await ws.gridhawkTurn;
      })
      .catch((error) => console.error(`LiveQuery request failed: ${error && error.stack ? error.stack : error}`))
      .finally(() => {
        state.pending -= 1;
        if (state.pending < PAUSE_AT && ws.isPaused && !state.closed) ws.resume();
      });
  }

  // The error to answer `text` with instead of passing it on, or null; counts what passes.
  async refusal(text, address, state) {
    const { held } = state;
    let message;
    try {
      message = text === null ? null : JSON.parse(text);
    } catch (error) {
      message = null;
    }
    const error = refusalMessage;
    if (!isPlainObject(message)) return error('a message is a JSON object');
    const { op, requestId } = message;
    if (tokenTooLong(message)) return error('the session token is not one this server issued', requestId);
    if (op === 'connect') {
      if (state.connected) return error('a connection connects once; open another connection to connect again');
      state.connected = true;
      return null;
    }
    if (!state.connected) return error('connect before anything else', requestId);
    if (op === 'unsubscribe') {
      if (held.delete(requestId)) this.give('subscriptions', address, 1);
      return null;
    }
    if (op !== 'subscribe' && op !== 'update') return null;
    if (!Number.isSafeInteger(requestId)) return error('a subscription needs a whole-number requestId');
    const why = refusedQuery(message.query, this.classNames);
    if (why) return error(why, requestId);
    if (held.has(requestId)) {
      if (op === 'update') return null; // a new query for a subscription already counted
      return error('this connection already has a subscription with this requestId; change it with update', requestId);
    }
    if (held.size >= this.limits.perConnection)
      return error(`a connection holds at most ${this.limits.perConnection} subscriptions`, requestId);
    let taken;
    try {
      taken = await this.addressLimits.take('subscriptions', address, this.limits.perAddress);
    } catch (failure) {
      console.error(`LiveQuery limits: ${failure.message || failure}`);
      return error(UNAVAILABLE, requestId);
    }
    if (!taken) return error(`an address holds at most ${this.limits.perAddress} subscriptions`, requestId);
    if (state.closed) {
      this.give('subscriptions', address, 1);
      return error('closed', requestId);
    }
    held.add(requestId);
    return null;
  }
}

module.exports = { GuardedWebSocketAdapter, refusedQuery };
