'use strict';
// What one client address holds on the LiveQuery servers: its connections and its
// subscriptions. One server keeps the counts in its memory; LiveQuery servers that share a Redis
// keep them there, so that an address meets one bound across all of them, not one per server.
//
// In Redis an address's count of a kind is a hash with a field per server. A server that stops
// without giving its places back (a crash) leaves its field behind; each server marks itself
// alive with a key that runs out a little after it stops refreshing it, and a count taken
// afterwards drops the fields of servers no longer alive.
//
// Every Redis command has a short time limit; a command that fails or runs out rejects, and the
// caller refuses what it was asked (a limit that cannot be checked is not passed).

const crypto = require('crypto');

const COMMAND_MS = 1000;
// How long a server's alive mark lasts (GRIDHAWK_LIVE_ALIVE_MS, 30 s): the places of a server that
// stopped are dropped this long after its last refresh. It refreshes at a third of that.
function aliveMs() {
  const value = Number(process.env.GRIDHAWK_LIVE_ALIVE_MS || 30000);
  return Number.isInteger(value) && value >= 3 * COMMAND_MS ? value : 30000;
}

function memoryLimits() {
  const counts = new Map();
  const key = (kind, address) => `${kind}\u0000${address}`;
  return {
    async take(kind, address, limit) {
      const n = counts.get(key(kind, address)) || 0;
      if (n >= limit) return false;
      counts.set(key(kind, address), n + 1);
      return true;
    },
    async give(kind, address, n) {
      const left = (counts.get(key(kind, address)) || 0) - n;
      if (left > 0) counts.set(key(kind, address), left);
      else counts.delete(key(kind, address));
    },
  };
}

const TAKE_SCRIPT = `
local total = 0
local fields = redis.call('HGETALL', KEYS[1])
for i = 1, #fields, 2 do
  if fields[i] == ARGV[1] or redis.call('EXISTS', ARGV[3] .. fields[i]) == 1 then
    total = total + tonumber(fields[i + 1])
  else
    redis.call('HDEL', KEYS[1], fields[i])
  end
end
if total >= tonumber(ARGV[2]) then return 0 end
redis.call('HINCRBY', KEYS[1], ARGV[1], 1)
return 1`;

const GIVE_SCRIPT = `
local n = redis.call('HINCRBY', KEYS[1], ARGV[1], -tonumber(ARGV[2]))
if n <= 0 then redis.call('HDEL', KEYS[1], ARGV[1]) end
return n`;

function withinTime(promise, what) {
  let timer;
  const late = new Promise((_resolve, reject) => {
    timer = setTimeout(() => reject(new Error(`Redis did not answer ${what} within ${COMMAND_MS} ms`)), COMMAND_MS);
  });
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

async function redisLimits(url) {
  const { createClient } = require('redis');
  // Without a connection a command fails at once rather than waiting for Redis to come back.
  const client = createClient({ url, disableOfflineQueue: true, socket: { connectTimeout: COMMAND_MS } });
  client.on('error', (error) => console.error(`LiveQuery limits: Redis: ${error.message || error}`));
  await withinTime(client.connect(), 'the connection');
  const server = crypto.randomBytes(8).toString('hex');
  const alive = aliveMs();
  const alivePrefix = 'gh:live:server:';
  const run = (what, args) => withinTime(client.sendCommand(args), what);
  const markAlive = () =>
    run('the alive mark', ['SET', alivePrefix + server, '1', 'PX', String(alive)]).catch((error) =>
      console.error(`LiveQuery limits: could not mark this server alive: ${error.message || error}`),
    );
  await markAlive();
  setInterval(() => markAlive().then(payOwed), alive / 3).unref();
  const keyOf = (kind, address) => `gh:live:${kind}:${address}`;
  // Places whose release Redis never took (it was unreachable), given back with the next alive
  // mark: otherwise they would stay taken for as long as this server runs. A release that is only
  // late is not repeated.
  const owed = new Map();
  const release = (key, n) => {
    const sent = client.sendCommand(['EVAL', GIVE_SCRIPT, '1', key, server, String(n)]);
    sent.catch(() => owed.set(key, (owed.get(key) || 0) + n));
    return withinTime(sent, 'a release');
  };
  async function give(kind, address, n) {
    if (n > 0) await release(keyOf(kind, address), n);
  }
  async function payOwed() {
    const due = [...owed];
    owed.clear();
    for (const [key, n] of due) await release(key, n).catch(() => {});
  }
  return {
    async take(kind, address, limit) {
      const sent = client.sendCommand(['EVAL', TAKE_SCRIPT, '1', keyOf(kind, address), server, String(limit), alivePrefix]);
      try {
        return Number(await withinTime(sent, 'a count')) === 1;
      } catch (error) {
        // A late answer still counted the place the caller was refused: give it back.
        sent.then((taken) => Number(taken) === 1 && give(kind, address, 1)).catch(() => {});
        throw error;
      }
    },
    give,
  };
}

async function liveLimitsFor(redisURL) {
  return redisURL ? redisLimits(redisURL) : memoryLimits();
}

module.exports = { liveLimitsFor, memoryLimits };
