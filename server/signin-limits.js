'use strict';
// How often a client may knock on the doors that check a password or make an account.
//
// Two limits, both on the server's clock (a test drives it) and both kept in one store: the
// process's memory, or Redis when several API instances must share them.
//   - Per client address and door (sign-in, sign-up, the reset mail): a number of requests per
//     window. This holds back one address trying one password on many accounts.
//   - Per account and address: every password tried for an account from an address counts; past
//     a number of failures that pair waits before its next try, twice as long after each further
//     failure. A right password clears the pair. Nobody else is slowed down: the owner signing in
//     from an address of their own is never refused for someone else's guesses, and since the
//     pair is keyed by the name typed, an unknown e-mail address is answered exactly as a known one.
//
// The hooks sit on Parse's own user routes, after its body parsing and routing, so every spelling
// of a path that reaches a door meets its limit.

const crypto = require('crypto');
// The Parse SDK that Parse Server itself uses, so that its error handler knows these errors.
const Parse = require(require.resolve('parse/node', { paths: [require.resolve('parse-server')] }));
const { UsersRouter } = require('parse-server/lib/Routers/UsersRouter');
const clock = require('./cloud/clock');

const MINUTE = 60 * 1000;
const DAY = 24 * 60 * MINUTE;
// The longest wait of a pair; a pair quiet for this long after its wait is forgotten.
const LONGEST_WAIT = DAY;
const FORGET_AFTER = DAY;

const TOO_MANY_FROM_ADDRESS = 'too-many-requests: too many sign-in attempts from this address; try again later';

function minutesText(ms) {
  const minutes = Math.max(1, Math.ceil(ms / MINUTE));
  return minutes === 1 ? '1 minute' : `${minutes} minutes`;
}

function tooManyFailures(waitMs) {
  return `too-many-requests: too many failed sign-ins; try again in ${minutesText(waitMs)}`;
}

// The wait after failure number `failures` of a pair (none below the threshold).
function waitAfter(failures, policy) {
  if (failures < policy.threshold) return 0;
  const doublings = Math.min(failures - policy.threshold, 30);
  return Math.min(policy.firstWaitMs * 2 ** doublings, LONGEST_WAIT);
}

// --- stores -------------------------------------------------------------------------------------
// count(key, ttlMs): adds one to key's count and gives it. try(key, now, policy): counts a try of
// a pair unless it must wait; gives { allowed, waitUntil }. forget(key).

function memoryStore() {
  const counts = new Map(); // key -> { n, expires }
  const pairs = new Map(); // key -> { failures, waitUntil, last }
  let operations = 0;

  function sweep(now) {
    if (++operations % 1000 !== 0) return;
    for (const [key, entry] of counts) if (entry.expires <= now) counts.delete(key);
    for (const [key, pair] of pairs) if (now - Math.max(pair.last, pair.waitUntil) > FORGET_AFTER) pairs.delete(key);
  }

  return {
    async count(key, ttlMs, now) {
      sweep(now);
      const entry = counts.get(key);
      if (entry && entry.expires > now) return ++entry.n;
      counts.set(key, { n: 1, expires: now + ttlMs });
      return 1;
    },
    async try(key, now, policy) {
      sweep(now);
      let pair = pairs.get(key);
      if (pair && now - Math.max(pair.last, pair.waitUntil) > FORGET_AFTER) pair = undefined;
      if (pair && now < pair.waitUntil) return { allowed: false, waitUntil: pair.waitUntil };
      const failures = (pair ? pair.failures : 0) + 1;
      const wait = waitAfter(failures, policy);
      pairs.set(key, { failures, waitUntil: wait ? now + wait : 0, last: now });
      return { allowed: true, waitUntil: 0 };
    },
    async forget(key) {
      pairs.delete(key);
    },
  };
}

// The same steps as the memory store's, each one script so that instances racing on one key
// cannot both pass. Times are the server's clock, passed in; the keys' own expiry only clears
// what nobody asks about any more.
const COUNT_SCRIPT = `
local n = redis.call('INCR', KEYS[1])
if n == 1 then redis.call('PEXPIRE', KEYS[1], ARGV[1]) end
return n`;

const TRY_SCRIPT = `
local now = tonumber(ARGV[1])
local threshold = tonumber(ARGV[2])
local firstWait = tonumber(ARGV[3])
local longestWait = tonumber(ARGV[4])
local forgetAfter = tonumber(ARGV[5])
local failures = tonumber(redis.call('HGET', KEYS[1], 'failures') or '0')
local waitUntil = tonumber(redis.call('HGET', KEYS[1], 'waitUntil') or '0')
local last = tonumber(redis.call('HGET', KEYS[1], 'last') or '0')
if failures > 0 and now - math.max(last, waitUntil) > forgetAfter then
  failures = 0
  waitUntil = 0
end
if now < waitUntil then return {0, waitUntil} end
failures = failures + 1
local wait = 0
if failures >= threshold then
  wait = math.min(firstWait * 2 ^ math.min(failures - threshold, 30), longestWait)
end
waitUntil = 0
if wait > 0 then waitUntil = now + wait end
redis.call('HSET', KEYS[1], 'failures', failures, 'waitUntil', waitUntil, 'last', now)
redis.call('PEXPIRE', KEYS[1], longestWait + forgetAfter)
return {1, waitUntil}`;

async function redisStore(url) {
  const { createClient } = require('redis');
  // Without a connection a command fails at once rather than holding the sign-in until Redis is back.
  const client = createClient({ url, disableOfflineQueue: true });
  client.on('error', (error) => console.error(`sign-in limits: Redis: ${error.message || error}`));
  await client.connect();
  const run = (script, keys, args) => client.sendCommand(['EVAL', script, String(keys.length), ...keys, ...args.map(String)]);
  return {
    async count(key, ttlMs) {
      return Number(await run(COUNT_SCRIPT, [key], [ttlMs]));
    },
    async try(key, now, policy) {
      const [allowed, waitUntil] = await run(TRY_SCRIPT, [key], [now, policy.threshold, policy.firstWaitMs, LONGEST_WAIT, FORGET_AFTER]);
      return { allowed: Number(allowed) === 1, waitUntil: Number(waitUntil) };
    },
    async forget(key) {
      await client.sendCommand(['DEL', key]);
    },
  };
}

// --- the doors ----------------------------------------------------------------------------------

function hashed(text) {
  return crypto.createHash('sha256').update(text).digest('hex').slice(0, 32);
}

// The name a password check looks the account up by, as Parse's own check picks it from the
// body or the query; null when there is none it would use.
function accountName(req) {
  let payload = req.body || {};
  const query = req.query || {};
  if ((!payload.username && query.username) || (!payload.email && query.email)) payload = query;
  const name = payload.username || payload.email;
  return typeof name === 'string' && name !== '' ? name.trim().toLowerCase() : null;
}

function refusal(message, waitMs) {
  return {
    status: 429,
    response: { code: Parse.Error.REQUEST_LIMIT_EXCEEDED, error: message },
    headers: waitMs ? { 'Retry-After': String(Math.ceil(waitMs / 1000)) } : undefined,
  };
}

function unavailable(error) {
  console.error(`sign-in limits unavailable: ${error.stack || error}`);
  return new Parse.Error(Parse.Error.INTERNAL_SERVER_ERROR, 'unavailable: the server cannot check sign-in limits now; try again later');
}

class WaitRequired extends Parse.Error {
  constructor(waitMs) {
    super(Parse.Error.REQUEST_LIMIT_EXCEEDED, tooManyFailures(waitMs));
    this.waitMs = waitMs;
  }
}

// limits: { perAddress: { count, windowMs }, failures: { threshold, firstWaitMs } }
function signInLimits(store, limits) {
  async function admit(door, req) {
    if (req.auth && req.auth.isMaster) return null;
    const now = clock.now(req.headers);
    const { count, windowMs } = limits.perAddress;
    const window = Math.floor(now / windowMs);
    let n;
    try {
      n = await store.count(`gh:signin:address:${door}:${req.ip}:${window}`, windowMs, now);
    } catch (error) {
      throw unavailable(error);
    }
    return n > count ? refusal(TOO_MANY_FROM_ADDRESS, (window + 1) * windowMs - now) : null;
  }

  const pairKey = (name, req) => `gh:signin:pair:${hashed(name)}:${req.ip}`;

  async function beforePasswordCheck(name, req) {
    const now = clock.now(req.headers);
    let attempt;
    try {
      attempt = await store.try(pairKey(name, req), now, limits.failures);
    } catch (error) {
      throw unavailable(error);
    }
    if (!attempt.allowed) throw new WaitRequired(attempt.waitUntil - now);
  }

  async function passwordAccepted(name, req) {
    try {
      await store.forget(pairKey(name, req));
    } catch (error) {
      // The sign-in stands; the pair's count only lasts until it is forgotten.
      console.error(`sign-in limits: could not clear a pair: ${error.message || error}`);
    }
  }

  // Hooks the doors of Parse's user routes (one router class serves every app of the process).
  function install() {
    const proto = UsersRouter.prototype;
    const checkPassword = proto._authenticateUserFromRequest;
    proto._authenticateUserFromRequest = async function (req) {
      const name = req.auth && req.auth.isMaster ? null : accountName(req);
      if (name) await beforePasswordCheck(name, req);
      const user = await checkPassword.call(this, req);
      if (name) await passwordAccepted(name, req);
      return user;
    };
    const door = (method, name) => {
      const original = proto[method];
      proto[method] = async function (req) {
        const refused = await admit(name, req);
        if (refused) return refused;
        try {
          return await original.call(this, req);
        } catch (error) {
          if (error instanceof WaitRequired) return refusal(error.message, error.waitMs);
          throw error;
        }
      };
    };
    door('handleLogIn', 'login');
    door('handleCreate', 'signup');
    door('handleResetRequest', 'reset');
  }

  return { install };
}

async function storeFor(redisURL) {
  return redisURL ? redisStore(redisURL) : memoryStore();
}

module.exports = { signInLimits, storeFor, waitAfter };
