'use strict';
// The WebSocket side of LiveQuery, guarded. Every write is matched against every subscription of
// its class and announced to each that matches, so what a subscription may ask and how many one
// caller may hold decide how long a write keeps the server busy. Only what the program subscribes
// to is accepted: equality on a document's collection path (`coll`), and optionally its id
// (`docId`), within the class that path starts with. A connection says `connect` once: Parse
// makes a client of every `connect` and forgets all but the last when the connection closes, so
// a second one would leave a client and its subscriptions behind for good. Subscriptions are
// counted per connection (its one client) and request id, and per address, and connections per
// address; past a bound the request is refused with an error and nothing else changes.
//
// Settings (environment): GRIDHAWK_LIVE_MAX_PER_CONNECTION (300), GRIDHAWK_LIVE_MAX_PER_ADDRESS
// (3000 subscriptions), GRIDHAWK_LIVE_MAX_CONNECTIONS_PER_ADDRESS (1500), and
// GRIDHAWK_TRUST_PROXY, which names the caller's address as for REST (client-access.js).

const { WSSAdapter } = require('parse-server/lib/Adapters/WebSocketServer/WSSAdapter');
const { clientAddress } = require('./client-access');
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
  };
}

function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function isPathText(v) {
  return typeof v === 'string' && v !== '' && v.length <= MAX_PATH_CHARACTERS;
}

// Why a subscription's query is not one the program sends, or null when it is.
function refusedQuery(query, classNames) {
  if (!isPlainObject(query)) return 'a subscription needs a query';
  const extra = Object.keys(query).filter((key) => key !== 'className' && key !== 'where');
  if (extra.length > 0) return `a subscription takes only className and where, not ${extra.join(', ')}`;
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

function addressOf(request) {
  return clientAddress(request) || '';
}

class Tally {
  constructor() {
    this.counts = new Map();
  }
  get(key) {
    return this.counts.get(key) || 0;
  }
  add(key, n) {
    const value = this.get(key) + n;
    if (value > 0) this.counts.set(key, value);
    else this.counts.delete(key);
  }
}

// Parse's own adapter with the guard in front of each connection.
class GuardedWebSocketAdapter extends WSSAdapter {
  constructor(options) {
    super(options);
    this.options = options;
    this.classNames = options.gridhawkClassNames || [];
    this.limits = limits();
    this.connections = new Tally();
    this.subscriptions = new Tally();
  }

  onListen() {}
  onConnection() {}
  onError() {}

  start() {
    const wss = new WebSocketServer({ server: this.options.server, maxPayload: MAX_MESSAGE_BYTES });
    wss.on('listening', () => this.onListen());
    wss.on('connection', (ws, request) => this.admit(ws, request));
    wss.on('error', (error) => this.onError(error));
  }

  close() {}

  admit(ws, request) {
    const address = addressOf(request);
    if (this.connections.get(address) >= this.limits.connectionsPerAddress) {
      ws.close(1008, 'too many connections from this address');
      return;
    }
    this.connections.add(address, 1);
    // The request ids of this connection's subscriptions, and whether it has said `connect`.
    const held = new Set();
    const state = { held, connected: false };
    ws.on('close', () => {
      this.connections.add(address, -1);
      this.subscriptions.add(address, -held.size);
      held.clear();
    });
    // Parse's socket wrapper reads messages through `onmessage`; it gets only what passes.
    Object.defineProperty(ws, 'onmessage', {
      configurable: true,
      get: () => undefined,
      set: (handler) => {
        ws.on('message', (data, isBinary) => {
          const text = isBinary ? null : data.toString('utf8');
          const refusal = this.refusal(text, address, state);
          if (refusal) ws.send(JSON.stringify(refusal));
          else handler({ data: text });
        });
      },
    });
    this.onConnection(ws);
  }

  // The error to answer `text` with instead of passing it on, or null; counts what passes.
  refusal(text, address, state) {
    const { held } = state;
    let message;
    try {
      message = text === null ? null : JSON.parse(text);
    } catch (error) {
      message = null;
    }
    const error = (why, requestId) => ({ op: 'error', code: 1, error: why, reconnect: false, ...(Number.isInteger(requestId) ? { requestId } : {}) });
    if (!isPlainObject(message)) return error('a message is a JSON object');
    const { op, requestId } = message;
    if (op === 'connect') {
      if (state.connected) return error('a connection connects once; open another connection to connect again');
      state.connected = true;
      return null;
    }
    if (!state.connected) return error('connect before anything else', requestId);
    if (op === 'unsubscribe') {
      if (held.delete(requestId)) this.subscriptions.add(address, -1);
      return null;
    }
    if (op !== 'subscribe' && op !== 'update') return null;
    if (!Number.isSafeInteger(requestId)) return error('a subscription needs a whole-number requestId');
    const why = refusedQuery(message.query, this.classNames);
    if (why) return error(why, requestId);
    if (held.has(requestId)) return null; // a new query for a subscription already counted
    if (held.size >= this.limits.perConnection)
      return error(`a connection holds at most ${this.limits.perConnection} subscriptions`, requestId);
    if (this.subscriptions.get(address) >= this.limits.perAddress)
      return error(`an address holds at most ${this.limits.perAddress} subscriptions`, requestId);
    held.add(requestId);
    this.subscriptions.add(address, 1);
    return null;
  }
}

module.exports = { GuardedWebSocketAdapter, refusedQuery };
