'use strict';
// How often a client may knock on the doors that check a password or make an account.
//
// Every limit runs on the server's clock (a test drives it), counts a client by its limit
// address (an IPv4 address, or the /64 of an IPv6 one: client-access.js) and is kept in one
// store: the process's memory, bounded, or Redis when several API instances must share them.
//   - Per address: failed sign-ins per window, and requests to sign-up and the reset mail per
//     window. This holds back one address trying one password on many accounts; an address whose
//     sign-ins succeed is never held back by its own count.
//   - Per account and address: past a number of failures that pair waits before its next try,
//     twice as long after each further failure. A right password clears the pair.
//   - Per account, from addresses that never signed in to it: a larger budget, then waits that
//     double likewise, so that guessing from many addresses (a botnet, a /48) slows down too.
//   - A device that signed in to the account before presents the key it was given then: it passes
//     the address, pair and account waits, and has a budget of failures of its own.
// Nobody else is slowed down: the owner, from an address or a device that signed in before, is
// never refused for someone else's guesses; and since the counts are keyed by the name typed, an
// unknown e-mail address is answered exactly as a known one.
//
// The hooks sit on Parse's own user routes, after its body parsing and routing, so every spelling
// of a path that reaches a door meets its limit.

const crypto = require('crypto');
// The Parse SDK that Parse Server itself uses, so that its error handler knows these errors.
const Parse = require(require.resolve('parse/node', { paths: [require.resolve('parse-server')] }));
const { UsersRouter } = require('parse-server/lib/Routers/UsersRouter');
const clock = require('./cloud/clock');
const { limitAddress } = require('./client-access');

const MINUTE = 60 * 1000;
const DAY = 24 * 60 * MINUTE;
// The longest wait; a count quiet for this long after its wait is forgotten.
const LONGEST_WAIT = DAY;
const FORGET_AFTER = DAY;
// How long an address or a device that signed in to an account stays known to it.
const KNOWN_FOR = 180 * DAY;
// The memory store, when full, drops its least busy tenth at once, so that it sorts seldom.
const KEEP_WHEN_FULL = 0.9;

const TOO_MANY_FROM_ADDRESS = 'too-many-requests: too many sign-in attempts from this address; try again later';

function minutesText(ms) {
  const minutes = Math.max(1, Math.ceil(ms / MINUTE));
  return minutes === 1 ? '1 minute' : `${minutes} minutes`;
}

function tooManyFailures(waitMs) {
  return `too-many-requests: too many failed sign-ins; try again in ${minutesText(waitMs)}`;
}

// The wait after failure number `failures` of a count (none below the threshold).
function waitAfter(failures, policy) {
  if (failures < policy.threshold) return 0;
  const doublings = Math.min(failures - policy.threshold, 30);
  return Math.min(policy.firstWaitMs * 2 ** doublings, LONGEST_WAIT);
}

// --- stores -------------------------------------------------------------------------------------
// count(key, ttlMs, limit, now): adds one to key's count and gives it; uncount(key, now) takes one
// back. tryAll([{ key, policy }], now): counts a try of each key unless one of them must wait;
// gives { allowed, waitUntil }; untry(key, policy, now) takes a try back. forget(key). remember(key, ttlMs, now) and known(key, now): a mark.

// Entries with the least weight go first when the table is full: weight is how close an entry's
// count is to its limit, so that the busiest addresses, those already refused, stay refused.
function boundedTable(capacity) {
  const entries = new Map();
  function makeRoom(now) {
    if (entries.size < capacity) return;
    for (const [key, entry] of entries) if (entry.expires <= now) entries.delete(key);
    const keep = Math.floor(capacity * KEEP_WHEN_FULL);
    if (entries.size <= keep) return;
    const ranked = [...entries].sort(([, a], [, b]) => a.weight - b.weight || a.last - b.last);
    for (const [key] of ranked.slice(0, entries.size - keep)) entries.delete(key);
  }
  return {
    get(key, now) {
      const entry = entries.get(key);
      if (entry && entry.expires <= now) {
        entries.delete(key);
        return undefined;
      }
      return entry;
    },
    put(key, entry, now) {
      if (!entries.has(key)) makeRoom(now);
      entries.set(key, entry);
    },
    delete(key) {
      entries.delete(key);
    },
    get size() {
      return entries.size;
    },
  };
}

function memoryStore(capacity) {
  const counts = boundedTable(capacity);
  const marks = boundedTable(capacity);

  return {
    async count(key, ttlMs, limit, now) {
      const entry = counts.get(key, now);
      if (entry) {
        entry.n += 1;
        entry.weight = entry.n / limit;
        entry.last = now;
        return entry.n;
      }
      counts.put(key, { n: 1, weight: 1 / limit, last: now, expires: now + ttlMs }, now);
      return 1;
    },
    async uncount(key, now) {
      const entry = counts.get(key, now);
      if (entry && entry.n > 0) {
        entry.weight *= (entry.n - 1) / entry.n;
        entry.n -= 1;
      }
    },
    async tryAll(attempts, now) {
      const pairs = attempts.map(({ key }) => counts.get(key, now));
      const waitUntil = Math.max(0, ...pairs.map((pair) => (pair && now < pair.waitUntil ? pair.waitUntil : 0)));
      if (waitUntil) return { allowed: false, waitUntil };
      attempts.forEach(({ key, policy }, i) => {
        const failures = (pairs[i] ? pairs[i].n : 0) + 1;
        const wait = waitAfter(failures, policy);
        const until = wait ? now + wait : 0;
        const expires = Math.max(now, until) + FORGET_AFTER + 1;
        counts.put(key, { n: failures, weight: failures / policy.threshold, last: now, waitUntil: until, expires }, now);
      });
      return { allowed: true, waitUntil: 0 };
    },
    async untry(key, policy, now) {
      const pair = counts.get(key, now);
      if (!pair) return;
      pair.n = Math.max(0, pair.n - 1);
      pair.weight = pair.n / policy.threshold;
      if (pair.n < policy.threshold) pair.waitUntil = 0;
    },
    async forget(key) {
      counts.delete(key);
    },
    async remember(key, ttlMs, now) {
      marks.put(key, { weight: 0, last: now, expires: now + ttlMs }, now);
    },
    async known(key, now) {
      return marks.get(key, now) !== undefined;
    },
    entries() {
      return { counts: counts.size, marks: marks.size };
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

const UNCOUNT_SCRIPT = `
if redis.call('EXISTS', KEYS[1]) == 1 then return redis.call('DECR', KEYS[1]) end
return 0`;

// KEYS: the counts; ARGV: now, the longest wait, forget-after, then a threshold and a first wait
// per key.
const TRY_ALL_SCRIPT = `
local now = tonumber(ARGV[1])
local longestWait = tonumber(ARGV[2])
local forgetAfter = tonumber(ARGV[3])
local failures = {}
local latest = 0
for i, key in ipairs(KEYS) do
  local stored = redis.call('HMGET', key, 'failures', 'waitUntil', 'last')
  local f = tonumber(stored[1] or '0')
  local waitUntil = tonumber(stored[2] or '0')
  local last = tonumber(stored[3] or '0')
  if f > 0 and now - math.max(last, waitUntil) > forgetAfter then
    f = 0
    waitUntil = 0
  end
  if now < waitUntil and waitUntil > latest then latest = waitUntil end
  failures[i] = f
end
if latest > 0 then return {0, latest} end
for i, key in ipairs(KEYS) do
  local threshold = tonumber(ARGV[2 + 2 * i])
  local firstWait = tonumber(ARGV[3 + 2 * i])
  local f = failures[i] + 1
  local wait = 0
  if f >= threshold then
    wait = math.min(firstWait * 2 ^ math.min(f - threshold, 30), longestWait)
  end
  local waitUntil = 0
  if wait > 0 then waitUntil = now + wait end
  redis.call('HSET', key, 'failures', f, 'waitUntil', waitUntil, 'last', now)
  redis.call('PEXPIRE', key, longestWait + forgetAfter)
end
return {1, 0}`;

// KEYS[1]: a count; ARGV: its threshold.
const UNTRY_SCRIPT = `
local f = tonumber(redis.call('HGET', KEYS[1], 'failures') or '0')
if f == 0 then return 0 end
f = f - 1
redis.call('HSET', KEYS[1], 'failures', f)
if f < tonumber(ARGV[1]) then redis.call('HSET', KEYS[1], 'waitUntil', 0) end
return f`;

// Sign-ins wait for Redis at most `timeoutMs` per command and queue at most this many commands:
// a Redis that stops answering (paused, swapping) fails them as one that is down.
const REDIS_QUEUE_LIMIT = 1000;

// The answer of `pending`, or an error once `ms` have passed without one. The command itself stays
// in the client's bounded queue until Redis answers or the connection ends.
function withTimeLimit(pending, ms) {
  let timer;
  const late = new Promise((_resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`Redis did not answer within ${ms} ms`)), ms);
  });
  return Promise.race([pending, late]).finally(() => clearTimeout(timer));
}

async function redisStore(url, timeoutMs) {
  const { createClient } = require('redis');
  // Without a connection a command fails at once rather than holding the sign-in until Redis is back.
  const client = createClient({ url, disableOfflineQueue: true, commandsQueueMaxLength: REDIS_QUEUE_LIMIT });
  client.on('error', (error) => console.error(`sign-in limits: Redis: ${error.message || error}`));
  await client.connect();
  const send = (args) => withTimeLimit(client.sendCommand(args.map(String)), timeoutMs);
  const run = (script, keys, args) => send(['EVAL', script, keys.length, ...keys, ...args]);
  return {
    async count(key, ttlMs) {
      return Number(await run(COUNT_SCRIPT, [key], [ttlMs]));
    },
    async uncount(key) {
      await run(UNCOUNT_SCRIPT, [key], []);
    },
    async tryAll(attempts, now) {
      const policies = attempts.flatMap(({ policy }) => [policy.threshold, policy.firstWaitMs]);
      const keys = attempts.map(({ key }) => key);
      const [allowed, waitUntil] = await run(TRY_ALL_SCRIPT, keys, [now, LONGEST_WAIT, FORGET_AFTER, ...policies]);
      return { allowed: Number(allowed) === 1, waitUntil: Number(waitUntil) };
    },
    async untry(key, policy) {
      await run(UNTRY_SCRIPT, [key], [policy.threshold]);
    },
    async forget(key) {
      await send(['DEL', key]);
    },
    async remember(key, ttlMs) {
      await send(['SET', key, '1', 'PX', ttlMs]);
    },
    async known(key) {
      return Number(await send(['EXISTS', key])) === 1;
    },
  };
}

// --- devices ------------------------------------------------------------------------------------

function hashed(text) {
  return crypto.createHash('sha256').update(text).digest('hex').slice(0, 32);
}

// A device key names a device and the account it signed in to, signed with a secret of the
// server's: "<id>.<tag>", 32 hex digits each. It proves only that this device signed in to this
// account once; the password is checked as always.
function deviceKeys(secret) {
  const tagOf = (id, name) => crypto.createHmac('sha256', secret).update(`${id}\n${hashed(name)}`).digest('hex').slice(0, 32);
  return {
    issue(name) {
      const id = crypto.randomBytes(16).toString('hex');
      return `${id}.${tagOf(id, name)}`;
    },
    // The device's id when `key` was given to a device of the account `name`, otherwise null.
    idOf(key, name) {
      const parts = typeof key === 'string' ? /^([0-9a-f]{32})\.([0-9a-f]{32})$/.exec(key) : null;
      if (!parts) return null;
      const expected = Buffer.from(tagOf(parts[1], name));
      return crypto.timingSafeEqual(Buffer.from(parts[2]), expected) ? parts[1] : null;
    },
  };
}

// --- the doors ----------------------------------------------------------------------------------

// What a password check reads, from the body or the query as Parse's own check picks them: the
// name it looks the account up by (null when there is none it would use), the password and the
// device key.
function credentialsOf(req) {
  let payload = req.body || {};
  const query = req.query || {};
  if ((!payload.username && query.username) || (!payload.email && query.email)) payload = query;
  const name = payload.username || payload.email;
  return {
    name: typeof name === 'string' && name !== '' ? name.trim().toLowerCase() : null,
    password: payload.password,
    deviceKey: payload.deviceKey,
  };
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

class Refused extends Parse.Error {
  constructor(message, waitMs) {
    super(Parse.Error.REQUEST_LIMIT_EXCEEDED, message);
    this.waitMs = waitMs;
  }
}

// limits: { perAddress: { count, windowMs }, failures and accountFailures: { threshold, firstWaitMs } }
function signInLimits(store, limits, deviceSecret) {
  const devices = deviceKeys(deviceSecret);

  async function guarded(step) {
    try {
      return await step();
    } catch (error) {
      throw unavailable(error);
    }
  }

  function window(now) {
    const { windowMs } = limits.perAddress;
    const index = Math.floor(now / windowMs);
    return { index, endsIn: (index + 1) * windowMs - now };
  }

  async function countAtAddress(door, address, now) {
    const { count, windowMs } = limits.perAddress;
    const key = `gh:signin:address:${door}:${address}:${window(now).index}`;
    const n = await guarded(() => store.count(key, windowMs, count, now));
    return { key, over: n > count };
  }

  // Sign-up and the reset mail: every request counts.
  async function admit(door, req) {
    if (req.auth && req.auth.isMaster) return null;
    const now = clock.now(req.headers);
    const counted = await countAtAddress(door, limitAddress(req.ip), now);
    return counted.over ? refusal(TOO_MANY_FROM_ADDRESS, window(now).endsIn) : null;
  }

  const knownKey = (name, address) => `gh:signin:known:${hashed(name)}:${address}`;

  async function waitFor(attempts, now) {
    const attempt = await guarded(() => store.tryAll(attempts, now));
    if (!attempt.allowed) throw new Refused(tooManyFailures(attempt.waitUntil - now), attempt.waitUntil - now);
  }

  // Counts a sign-in before its password is checked, so that tries racing each other all count;
  // gives what to do when the password was right. Throws Refused when the try must wait.
  async function signInAttempt(req) {
    const now = clock.now(req.headers);
    const address = limitAddress(req.ip);
    const { name, password, deviceKey } = credentialsOf(req);
    const failures = await countAtAddress('login', address, now);
    const refuseFromAddress = () => {
      if (failures.over) throw new Refused(TOO_MANY_FROM_ADDRESS, window(now).endsIn);
    };
    // A request that cannot be a password check counts for its address only: it leaves no
    // per-account entry behind.
    if (!name || typeof password !== 'string' || password === '') {
      refuseFromAddress();
      return async () => {};
    }
    const device = devices.idOf(deviceKey, name);
    const pair = `gh:signin:pair:${hashed(name)}:${address}`;
    const account = { key: `gh:signin:account:${hashed(name)}`, policy: limits.accountFailures };
    let strangerTry = false;
    if (device) {
      await waitFor([{ key: `gh:signin:device:${device}`, policy: limits.failures }], now);
    } else {
      refuseFromAddress();
      strangerTry = !(await guarded(() => store.known(knownKey(name, address), now)));
      await waitFor([{ key: pair, policy: limits.failures }, ...(strangerTry ? [account] : [])], now);
    }
    return async () => {
      // The sign-in stands whatever the store does now; a count left behind only lasts until it
      // is forgotten. The account's count is of others' failures: the owner's try is taken back.
      try {
        await store.uncount(failures.key, now);
        await store.forget(pair);
        if (device) await store.forget(`gh:signin:device:${device}`);
        if (strangerTry) await store.untry(account.key, account.policy, now);
      } catch (error) {
        console.error(`sign-in limits: could not clear a count: ${error.message || error}`);
      }
      req.gridhawkDeviceKey = device ? deviceKey : await signedIn(name, address, now);
    };
  }

  async function rememberAddress(name, address, now) {
    try {
      await store.remember(knownKey(name, address), KNOWN_FOR, now);
    } catch (error) {
      console.error(`sign-in limits: could not remember an address: ${error.message || error}`);
    }
  }

  // Marks the address as one the account signed in from, and gives the device its key.
  async function signedIn(name, address, now) {
    await rememberAddress(name, address, now);
    return devices.issue(name);
  }

  // Hooks the doors of Parse's user routes (one router class serves every app of the process).
  function install() {
    const proto = UsersRouter.prototype;
    const checkPassword = proto._authenticateUserFromRequest;
    proto._authenticateUserFromRequest = async function (req) {
      if (req.auth && req.auth.isMaster) return checkPassword.call(this, req);
      const succeeded = await signInAttempt(req);
      const user = await checkPassword.call(this, req);
      await succeeded();
      return user;
    };
    const door = (method, name, handOut) => {
      const original = proto[method];
      proto[method] = async function (req) {
        const refused = name && (await admit(name, req));
        if (refused) return refused;
        let result;
        try {
          result = await original.call(this, req);
        } catch (error) {
          if (error instanceof Refused) return refusal(error.message, error.waitMs);
          throw error;
        }
        if (handOut && result && result.response && result.response.sessionToken) {
          const deviceKey = await handOut(req);
          if (deviceKey) result.response.deviceKey = deviceKey;
        }
        return result;
      };
    };
    door('handleLogIn', null, async (req) => req.gridhawkDeviceKey);
    // A new account's address is one it signed in from; its device gets a key at its first sign-in.
    door('handleCreate', 'signup', async (req) => {
      const { name } = credentialsOf(req);
      if (name) await rememberAddress(name, limitAddress(req.ip), clock.now(req.headers));
      return undefined;
    });
    door('handleResetRequest', 'reset');
  }

  // What the memory store holds (tests); null for Redis.
  return { install, entries: () => (store.entries ? store.entries() : null) };
}

async function storeFor(redisURL, { tableSize, redisTimeoutMs }) {
  return redisURL ? redisStore(redisURL, redisTimeoutMs) : memoryStore(tableSize);
}

module.exports = { signInLimits, storeFor, waitAfter };
