'use strict';
// How often a client may knock on the doors that check a password or make an account.
//
// Every limit runs on the server's clock (a test drives it), counts a client by its limit
// address (an IPv4 address, or the /64 of an IPv6 one: client-access.js) and is kept in one
// store: the process's memory, bounded, or Redis when several API instances must share them.
//   - Per address: failed sign-ins per window, and requests to sign-up and the reset mail per
//     window. This holds back one address trying one password on many accounts; an address whose
//     sign-ins succeed is never held back by its own count.
//   - Per e-mail address typed: reset mails per hour, from all addresses.
//   - Per account and address: past a number of failures that pair waits before its next try,
//     twice as long after each further failure. A right password clears the pair.
//   - Per account, from addresses that never signed in to it: a larger budget, then waits that
//     double likewise, so that guessing from many addresses (a botnet, a /48) slows down too.
//   - A device that signed in to the account since its password was set presents the key it was
//     given then: it passes the address, pair and account waits, and has a budget of failures of
//     its own; past its first few failures they count toward the account's budget too.
// Nobody else is slowed down for someone else's guesses but whoever signs in to an account under
// its budget's wait from an address and a device it never used: that one is told to complete a
// password reset, which proves the mailbox and admits the address that completed it. Since the
// counts are keyed by the name typed, an unknown e-mail address is answered exactly as a known one.
//
// The hooks sit on Parse's own user routes, after its body parsing and routing, so every spelling
// of a path that reaches a door meets its limit.

const crypto = require('crypto');
// The Parse SDK that Parse Server itself uses, so that its error handler knows these errors.
const Parse = require(require.resolve('parse/node', { paths: [require.resolve('parse-server')] }));
const { UsersRouter } = require('parse-server/lib/Routers/UsersRouter');
const { PagesRouter } = require('parse-server/lib/Routers/PagesRouter');
const { UserController } = require('parse-server/lib/Controllers/UserController');
const Auth = require('parse-server/lib/Auth');
const { AsyncLocalStorage } = require('async_hooks');
const clock = require('./cloud/clock');
const { limitAddress } = require('./client-access');

const MINUTE = 60 * 1000;
const HOUR = 60 * MINUTE;
const DAY = 24 * HOUR;
// The longest wait; a count quiet for this long after its wait is forgotten.
const LONGEST_WAIT = DAY;
const FORGET_AFTER = DAY;
// How long an address or a device that signed in to an account stays known to it.
const KNOWN_FOR = 180 * DAY;
// The memory store, when full, drops its least busy tenth at once, so that it sorts seldom.
const KEEP_WHEN_FULL = 0.9;

// Failures a device key shows before they count toward its account's budget and wait with it.
const DEVICE_ALLOWANCE = 3;
// Reset mails to one e-mail address per clock hour.
const RESET_MAILS_PER_HOUR = 3;

const TOO_MANY_FROM_ADDRESS = 'too-many-requests: too many sign-in attempts from this address; try again later';
// The table of failures holds only running waits: a new count would push one of them out.
const TOO_BUSY = 'too-many-requests: too many sign-in attempts on this server; try again in a minute';

function minutesText(ms) {
  const minutes = Math.max(1, Math.ceil(ms / MINUTE));
  return minutes === 1 ? '1 minute' : `${minutes} minutes`;
}

// Every wait of the failures ends for whoever completes a password reset from the address.
function tooManyFailures(waitMs) {
  return `too-many-requests: too many failed sign-ins; try again in ${minutesText(waitMs)}, or reset the password by e-mail to sign in now`;
}

function tooManyResetMails(waitMs) {
  return `too-many-requests: too many reset mails to this e-mail address; try again in ${minutesText(waitMs)}`;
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
// gives { allowed, waitUntil, failures } (failures: the first key's count with this try), or
// { allowed: false, full: true } when the memory store has no room for a new count.
// untry(key, policy, now) takes a try back. forget(key). remember(key, ttlMs, now) and
// known(key, now): a mark.

// A table that holds at most `capacity` entries. When full it first drops what has expired, then
// the entries `droppable` allows, those `rank` puts first, down to a tenth below the bound at
// once so that it sorts seldom; when nothing may go, it refuses the new entry (put gives false)
// and scans again only after `busyUntil(entry)` of the entry that frees first.
function boundedTable(capacity, { droppable = () => true, rank, busyUntil = (entry) => entry.expires } = {}) {
  const entries = new Map();
  let fullUntil = 0;
  function makeRoom(now, needed = 1) {
    if (entries.size + needed <= capacity) return true;
    if (now < fullUntil) return false;
    for (const [key, entry] of entries) if (entry.expires <= now) entries.delete(key);
    const keep = Math.floor(capacity * KEEP_WHEN_FULL);
    if (entries.size > keep) {
      const ranked = [...entries].filter(([, entry]) => droppable(entry, now)).sort(([, a], [, b]) => rank(a, b));
      for (const [key] of ranked.slice(0, entries.size - keep)) entries.delete(key);
    }
    if (entries.size + needed <= capacity) return true;
    fullUntil = Infinity;
    for (const entry of entries.values()) fullUntil = Math.min(fullUntil, busyUntil(entry));
    return false;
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
    has(key) {
      return entries.has(key);
    },
    // Whether `needed` new entries fit, after dropping what may go.
    room(now, needed) {
      return makeRoom(now, needed);
    },
    put(key, entry, now) {
      if (!entries.has(key) && !makeRoom(now)) return false;
      entries.set(key, entry);
      return true;
    },
    delete(key) {
      if (entries.delete(key)) fullUntil = 0;
    },
    // An entry may go now that could not before.
    released() {
      fullUntil = 0;
    },
    get size() {
      return entries.size;
    },
  };
}

// Three tables, so that one kind never pushes out another: the per-window counts of addresses
// (the busiest, those closest to their limit, stay longest), the failures of accounts, pairs and
// devices (a running wait is never dropped; with only running waits left a new count is refused),
// and the marks of addresses that signed in (the oldest go first).
function memoryStore(capacity) {
  const byWeight = (a, b) => a.weight - b.weight || a.last - b.last;
  const counts = boundedTable(capacity, { rank: byWeight });
  const tries = boundedTable(capacity, {
    droppable: (entry, now) => !(now < entry.waitUntil),
    rank: byWeight,
    busyUntil: (entry) => Math.min(entry.waitUntil || entry.expires, entry.expires),
  });
  const marks = boundedTable(capacity, { rank: (a, b) => a.last - b.last });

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
      const pairs = attempts.map(({ key }) => tries.get(key, now));
      const waitUntil = Math.max(0, ...pairs.map((pair) => (pair && now < pair.waitUntil ? pair.waitUntil : 0)));
      if (waitUntil) return { allowed: false, waitUntil };
      const fresh = attempts.filter(({ key }) => !tries.has(key)).length;
      if (fresh > 0 && !tries.room(now, fresh)) return { allowed: false, full: true };
      attempts.forEach(({ key, policy }, i) => {
        const failures = (pairs[i] ? pairs[i].n : 0) + 1;
        const wait = waitAfter(failures, policy);
        const until = wait ? now + wait : 0;
        const expires = Math.max(now, until) + FORGET_AFTER + 1;
        tries.put(key, { n: failures, weight: failures / policy.threshold, last: now, waitUntil: until, expires }, now);
      });
      return { allowed: true, waitUntil: 0, failures: (pairs[0] ? pairs[0].n : 0) + 1 };
    },
    async untry(key, policy, now) {
      const pair = tries.get(key, now);
      if (!pair) return;
      pair.n = Math.max(0, pair.n - 1);
      pair.weight = pair.n / policy.threshold;
      if (pair.n < policy.threshold && pair.waitUntil) {
        pair.waitUntil = 0;
        tries.released();
      }
    },
    async forget(key) {
      tries.delete(key);
    },
    async remember(key, ttlMs, now) {
      marks.put(key, { last: now, expires: now + ttlMs }, now);
    },
    async known(key, now) {
      return marks.get(key, now) !== undefined;
    },
    entries() {
      return { counts: counts.size, tries: tries.size, marks: marks.size };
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
return {1, 0, failures[1] + 1}`;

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
      const [allowed, waitUntil, failures] = await run(TRY_ALL_SCRIPT, keys, [now, LONGEST_WAIT, FORGET_AFTER, ...policies]);
      return { allowed: Number(allowed) === 1, waitUntil: Number(waitUntil), failures: Number(failures || 0) };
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
// server's: "<id>.<tag>", 32 hex digits each. The tag covers the account's uid and its key
// generation, a digest of the stored password hash: a password change or reset (a new hash, with
// a new salt) or the account's deletion (a uid is never given twice) ends every key of it. A key
// proves only that this device signed in to this account since its password was set; the
// password is checked as always.
function deviceKeys(secret) {
  const tagOf = (id, account) =>
    crypto.createHmac('sha256', secret).update(`${id}\n${account.uid}\n${account.generation}`).digest('hex').slice(0, 32);
  return {
    issue(account) {
      const id = crypto.randomBytes(16).toString('hex');
      return `${id}.${tagOf(id, account)}`;
    },
    // The parts of something shaped like a key, otherwise null.
    partsOf(key) {
      const parts = typeof key === 'string' ? /^([0-9a-f]{32})\.([0-9a-f]{32})$/.exec(key) : null;
      return parts ? { id: parts[1], tag: parts[2] } : null;
    },
    // Whether `parts` were given to a device of `account` as its password is now.
    belongs(parts, account) {
      if (!account) return false;
      return crypto.timingSafeEqual(Buffer.from(parts.tag), Buffer.from(tagOf(parts.id, account)));
    },
  };
}

// The account a sign-in names, as its password check finds it: its uid and key generation, or
// null when there is none.
async function accountNamed(config, name) {
  const found = await config.database.find('_User', { $or: [{ username: name }, { email: name }] }, { limit: 1 }, Auth.maintenance(config));
  const user = found[0];
  if (!user || typeof user.password !== 'string' || user.password === '') return null;
  return { uid: user.objectId, generation: hashed(user.password) };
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
  // The request whose password reset is being completed, for the hook below Parse's page.
  const completingReset = new AsyncLocalStorage();

  async function guarded(step) {
    try {
      return await step();
    } catch (error) {
      throw unavailable(error);
    }
  }

  function window(now, windowMs = limits.perAddress.windowMs) {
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

  // The reset mail: per address, then per e-mail address typed, whether it has an account or not.
  async function admitResetMail(req) {
    const refused = await admit('reset', req);
    if (refused || (req.auth && req.auth.isMaster)) return refused;
    const email = req.body && req.body.email;
    if (typeof email !== 'string' || email.trim() === '') return null;
    const now = clock.now(req.headers);
    const hour = window(now, HOUR);
    const key = `gh:signin:resetmail:${hashed(email.trim().toLowerCase())}:${hour.index}`;
    const n = await guarded(() => store.count(key, HOUR, RESET_MAILS_PER_HOUR, now));
    return n > RESET_MAILS_PER_HOUR ? refusal(tooManyResetMails(hour.endsIn), hour.endsIn) : null;
  }

  const knownKey = (name, address) => `gh:signin:known:${hashed(name)}:${address}`;
  const pairKey = (name, address) => `gh:signin:pair:${hashed(name)}:${address}`;

  async function waitFor(attempts, now) {
    const attempt = await guarded(() => store.tryAll(attempts, now));
    if (attempt.full) throw new Refused(TOO_BUSY, MINUTE);
    if (!attempt.allowed) throw new Refused(tooManyFailures(attempt.waitUntil - now), attempt.waitUntil - now);
    return attempt;
  }

  // The device id of a key shown with a sign-in, when it belongs to the account as it is now.
  async function deviceOf(req, name, deviceKey) {
    const parts = devices.partsOf(deviceKey);
    if (!parts) return null;
    const account = await guarded(() => accountNamed(req.config, name));
    return devices.belongs(parts, account) ? parts.id : null;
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
    const device = await deviceOf(req, name, deviceKey);
    const pair = pairKey(name, address);
    const account = { key: `gh:signin:account:${hashed(name)}`, policy: limits.accountFailures };
    let accountTry = false;
    if (device) {
      // A device's first few failures are its owner's typing; further ones count toward the
      // account's budget and wait with it, so that a key taken from a device buys few guesses.
      const own = { key: `gh:signin:device:${device}`, policy: limits.failures };
      const tried = await waitFor([own], now);
      if (tried.failures > DEVICE_ALLOWANCE) {
        try {
          await waitFor([account], now);
        } catch (error) {
          await guarded(() => store.untry(own.key, own.policy, now));
          throw error;
        }
        accountTry = true;
      }
    } else {
      refuseFromAddress();
      accountTry = !(await guarded(() => store.known(knownKey(name, address), now)));
      await waitFor([{ key: pair, policy: limits.failures }, ...(accountTry ? [account] : [])], now);
    }
    return async () => {
      // The sign-in stands whatever the store does now; a count left behind only lasts until it
      // is forgotten. The account's count is of others' failures: the owner's try is taken back.
      try {
        await store.uncount(failures.key, now);
        await store.forget(pair);
        if (device) await store.forget(`gh:signin:device:${device}`);
        if (accountTry) await store.untry(account.key, account.policy, now);
      } catch (error) {
        console.error(`sign-in limits: could not clear a count: ${error.message || error}`);
      }
      // A device keeps the key it showed; one without a key (or with an ended one) gets one.
      req.gridhawkDeviceKey = device ? deviceKey : await signedIn(req, name, address, now);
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
  async function signedIn(req, name, address, now) {
    await rememberAddress(name, address, now);
    try {
      const account = await accountNamed(req.config, name);
      return account ? devices.issue(account) : undefined;
    } catch (error) {
      console.error(`sign-in limits: could not give a device key: ${error.message || error}`);
      return undefined;
    }
  }

  // A completed password reset proves the mailbox: the address that completed it is one the
  // account signs in from, and its own failures of the account are forgotten.
  async function resetCompleted(req, name) {
    const now = clock.now(req.headers);
    const address = limitAddress(req.ip);
    await rememberAddress(name, address, now);
    try {
      await store.forget(pairKey(name, address));
    } catch (error) {
      console.error(`sign-in limits: could not clear a count: ${error.message || error}`);
    }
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
    const door = (method, admitted, handOut) => {
      const original = proto[method];
      proto[method] = async function (req) {
        const refused = admitted && (await admitted(req));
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
    door('handleCreate', (req) => admit('signup', req), async (req) => {
      const { name } = credentialsOf(req);
      if (name) await rememberAddress(name, limitAddress(req.ip), clock.now(req.headers));
      return undefined;
    });
    door('handleResetRequest', admitResetMail);

    // The reset page's form: Parse finds the account by the link's token and sets the password.
    const resetPage = PagesRouter.prototype.resetPassword;
    PagesRouter.prototype.resetPassword = function (req) {
      return completingReset.run(req, () => resetPage.call(this, req));
    };
    const updatePassword = UserController.prototype.updatePassword;
    UserController.prototype.updatePassword = async function (token, password) {
      const req = completingReset.getStore();
      const user = req ? await this.checkResetTokenValidity(token).catch(() => null) : null;
      const result = await updatePassword.call(this, token, password);
      if (user && typeof user.username === 'string') await resetCompleted(req, user.username.trim().toLowerCase());
      return result;
    };
  }

  // What the memory store holds (tests); null for Redis.
  return { install, entries: () => (store.entries ? store.entries() : null) };
}

async function storeFor(redisURL, { tableSize, redisTimeoutMs }) {
  return redisURL ? redisStore(redisURL, redisTimeoutMs) : memoryStore(tableSize);
}

module.exports = { signInLimits, storeFor, waitAfter };
