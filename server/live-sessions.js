'use strict';
// Who a LiveQuery subscriber is. For every event and every subscription that matches it, the
// LiveQuery server resolves the subscriber's session (class permissions, row ACLs and protected
// fields are checked against its user). Its own cache keeps 500 resolved sessions, and each
// look-up is a request to the API: a thousand signed-in clients on the chat pushed each other out
// on every message, and chat messages arrived a minute late. Here the resolved sessions are kept
// for every connected client, and the sessions wanted together are looked up in one database
// query. A session signed out or revoked stops receiving what needs it once it is looked up
// again, at the latest after the lifetime; a subscription always looks its session up afresh. A subscription made with a session that is not valid
// is refused with Parse's error for it (209), so that the client knows its sign-in has ended
// rather than hearing "subscribed" and then nothing private.
//
// Settings (environment): GRIDHAWK_LIVE_SESSIONS (10000), the sessions kept per LiveQuery server
// (set it above the number of signed-in clients connected to one at once), and
// GRIDHAWK_LIVE_SESSION_SECONDS (5), how long a resolved session is trusted.
//
// The lifetime runs on the server's clock (cloud/clock.js), so a test drives it exactly.

const parseServerPath = require.resolve('parse-server');
const { LRUCache } = require(require.resolve('lru-cache', { paths: [parseServerPath] }));
const clock = require('./cloud/clock');

const Parse = require(require.resolve('parse/node', { paths: [parseServerPath] }));
const Auth = require('parse-server/lib/Auth');
const { Client } = require('parse-server/lib/LiveQuery/Client');
const RestQuery = require('parse-server/lib/RestQuery');
const Config = require('parse-server/lib/Config');

function bound(name, fallback) {
  const value = Number(process.env[name] || fallback);
  return Number.isSafeInteger(value) && value > 0 ? value : fallback;
}

function settings() {
  return { entries: bound('GRIDHAWK_LIVE_SESSIONS', 10000), lifetimeMs: bound('GRIDHAWK_LIVE_SESSION_SECONDS', 5) * 1000 };
}

const serverClock = { now: () => clock.timeAt(new Date()) };

// Resolved sessions, each kept for a random time between half the lifetime and all of it: the
// sessions resolved together (every subscriber of the first message) are then looked up again
// spread over time rather than all at once, which held every write back behind a burst of
// look-ups.
class SessionCache extends LRUCache {
  constructor({ entries, lifetimeMs }) {
    super({ max: entries, ttl: lifetimeMs, perf: serverClock });
    this.lifetimeMs = lifetimeMs;
  }
  set(key, value, options = {}) {
    const ttl = Math.ceil(this.lifetimeMs * (0.5 + Math.random() / 2));
    return super.set(key, value, { ...options, ttl });
  }
}

// The cache adapter of the LiveQuery server's own cache controller, which Parse fills with the
// users found by session look-ups (and users' roles, which no row ACL here names). It keeps
// nothing: the resolved sessions above are the one place a session is trusted from, so a session
// is looked up again at the latest when its entry there runs out.
class NoCacheAdapter {
  async get() {
    return null;
  }
  async put() {}
  async del() {}
  async clear() {}
}

// Options for createLiveQueryServer: its own settings (merged into `config`) and the third
// argument, the server options its cache controller is made from.
function liveQueryOptions(appId, config) {
  const s = settings();
  // The per-event field filter builds a database controller from these settings: with the API's
  // adapter it takes the adapter as it is, instead of parsing a database address and making a new
  // (unused) adapter for every event and subscriber.
  const { database } = Config.get(appId);
  return {
    config: { ...config, cacheTimeout: s.lifetimeMs, databaseAdapter: database.adapter, collectionPrefix: '' },
    serverOptions: { appId, cacheAdapter: new NoCacheAdapter() },
  };
}

// Sessions looked up together: every session wanted during one turn of the event loop is found by
// one database query (in pieces of BATCH), with the same checks as Parse's own look-up (a session
// that exists, has not expired and belongs to a user). Parse's look-up asks the API over HTTP, one
// request per session; a thousand signed-in clients, each looked up again every few seconds, kept
// the server too busy to deliver the chat.
const BATCH = 200;

function sessionLookUp(appId, cacheController) {
  let wanted = null; // token -> [{ resolve, reject }]

  function invalid(message) {
    return new Parse.Error(Parse.Error.INVALID_SESSION_TOKEN, message);
  }

  function authOf(config, token, session) {
    // A user that is gone stays a bare pointer in the result.
    const user = session && session.user;
    if (!user || typeof user !== 'object' || user.__type === 'Pointer') throw invalid('Invalid session token');
    if (session.expiresAt && new Date(session.expiresAt.iso) < new Date()) throw invalid('Session token is expired.');
    if (typeof user.objectId === 'string' && user.objectId.startsWith('role:'))
      throw new Parse.Error(Parse.Error.INTERNAL_SERVER_ERROR, 'Invalid object ID.');
    const { password, ...fields } = user; // eslint-disable-line no-unused-vars
    const userObject = Parse.Object.fromJSON({ ...fields, className: '_User', sessionToken: token });
    return new Auth.Auth({ config, cacheController, isMaster: false, user: userObject });
  }

  async function find(config, tokens) {
    const query = await RestQuery({
      method: RestQuery.Method.find,
      config,
      runBeforeFind: false,
      auth: Auth.master(config),
      className: '_Session',
      restWhere: { sessionToken: { $in: tokens } },
      restOptions: { include: 'user', limit: tokens.length },
    });
    const sessions = new Map();
    for (const session of (await query.execute()).results) sessions.set(session.sessionToken, session);
    return sessions;
  }

  // Answers the waiters of `tokens` from one query. A token the database cannot take fails the
  // whole query: the tokens are then looked up one by one, so that it fails only itself.
  async function answer(config, tokens, batch) {
    let sessions;
    try {
      sessions = await find(config, tokens);
    } catch (error) {
      if (tokens.length > 1) {
        for (const token of tokens) await answer(config, [token], batch);
        return;
      }
      for (const waiter of batch.get(tokens[0])) waiter.reject(error);
      return;
    }
    for (const token of tokens) {
      let outcome;
      try {
        outcome = { auth: authOf(config, token, sessions.get(token)) };
      } catch (error) {
        outcome = { error };
      }
      for (const waiter of batch.get(token)) outcome.error ? waiter.reject(outcome.error) : waiter.resolve(outcome.auth);
    }
  }

  async function flush() {
    const batch = wanted;
    wanted = null;
    // No stored session holds a NUL character (the database's text cannot): such a token is not
    // valid, and is remembered so without a query.
    const tokens = [];
    for (const [token, waiters] of batch) {
      if (token.includes('\u0000')) for (const waiter of waiters) waiter.reject(invalid('Invalid session token'));
      else tokens.push(token);
    }
    let config;
    try {
      config = Config.get(appId);
    } catch (error) {
      for (const token of tokens) for (const waiter of batch.get(token)) waiter.reject(error);
      return;
    }
    for (let i = 0; i < tokens.length; i += BATCH) await answer(config, tokens.slice(i, i + BATCH), batch);
  }

  return (token) =>
    new Promise((resolve, reject) => {
      if (!wanted) {
        wanted = new Map();
        setImmediate(flush);
      }
      if (!wanted.has(token)) wanted.set(token, []);
      wanted.get(token).push({ resolve, reject });
    });
}

// Gives the LiveQuery server these caches and look-ups in place of its own. What it does with a
// resolved session (class permissions, row ACLs, protected fields) stays its own.
function install(liveQueryServer, appId) {
  const cache = new SessionCache(settings());
  const lookUp = sessionLookUp(appId, liveQueryServer.cacheController);
  liveQueryServer.authCache = cache;
  // As Parse's: a session that is not valid is remembered as such for the lifetime; a look-up
  // that failed otherwise (the database unreachable) is tried again at the next event.
  const resolve = (sessionToken) => {
    const promise = lookUp(sessionToken).then(
      (auth) => ({ auth, userId: auth.user.id }),
      (error) => {
        if (error && error.code === Parse.Error.INVALID_SESSION_TOKEN) {
          const result = { error };
          cache.set(sessionToken, Promise.resolve(result));
          return result;
        }
        if (cache.get(sessionToken) === promise) cache.delete(sessionToken);
        return {};
      },
    );
    cache.set(sessionToken, promise);
    return promise;
  };
  liveQueryServer.getAuthForSessionToken = (sessionToken) => {
    if (!sessionToken) return Promise.resolve({});
    return cache.get(sessionToken) || resolve(sessionToken);
  };
  refuseDeadSessions(liveQueryServer, resolve);
  return liveQueryServer;
}

// A subscription acts with its own session or else its connection's, as Parse's checks do. Its
// session is looked up afresh, not taken from what was resolved before: a session signed out on
// any API instance cannot subscribe again, and what it still holds stops receiving from then on.
function refuseDeadSessions(liveQueryServer, lookUpAfresh) {
  const subscribe = liveQueryServer._handleSubscribe.bind(liveQueryServer);
  liveQueryServer._handleSubscribe = async (parseWebsocket, request) => {
    const client = liveQueryServer.clients.get(parseWebsocket.clientId);
    const token = request.sessionToken || (client && client.sessionToken);
    if (client && token) {
      const { error } = await lookUpAfresh(token);
      if (error) {
        Client.pushError(parseWebsocket, Parse.Error.INVALID_SESSION_TOKEN, error.message, false, request.requestId);
        return;
      }
    }
    await subscribe(parseWebsocket, request);
  };
}

module.exports = { liveQueryOptions, install, settings };
