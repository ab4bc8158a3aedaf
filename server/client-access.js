'use strict';
// What a client (anyone with the public app id) reaches of the server, and how often it may try
// a password (signin-limits.js applies the limits). Settings (environment), read through
// index.js's setting():
//   GRIDHAWK_TRUST_PROXY (loopback)            which forwarding proxies name the client's address,
//                                              for REST and LiveQuery alike
//   GRIDHAWK_SIGNIN_ADDRESS_LIMIT (30),        failed sign-ins, and requests to sign-up and the
//   GRIDHAWK_SIGNIN_WINDOW_SECONDS (600)       reset mail (each apart), per client address and window
//   GRIDHAWK_LOCKOUT_THRESHOLD (10),           failed sign-ins of one account from one address
//   GRIDHAWK_LOCKOUT_MINUTES (15)              before that pair waits, and its first wait (each
//                                              further failure doubles it, up to a day)
//   GRIDHAWK_ACCOUNT_LOCKOUT_THRESHOLD (50),   failed sign-ins of one account from all addresses
//   GRIDHAWK_ACCOUNT_LOCKOUT_MINUTES (1)       that never signed in to it, before they wait, and
//                                              their first wait (doubling likewise)
//   GRIDHAWK_SIGNIN_TABLE_SIZE (100000)        entries a process keeps of each kind of count: per
//                                              address, failures, known addresses (without Redis)
//   GRIDHAWK_REDIS_TIMEOUT_MS (2000)           how long a command of the limits waits for Redis
// A client address is an IPv4 address, or the /64 network of an IPv6 address: one machine
// commonly holds a whole /64.

// The only routes a client reaches: sign-up, sign-in and out, its own account, the password-reset
// mail and the Cloud Code functions. Everything else (listing classes, making a session from a
// session, checking a password outside the sign-in, batches of any of these) is the master key's.
const ROUTE_ALLOW_LIST = ['users', 'users/[A-Za-z0-9]+', 'login', 'logout', 'requestPasswordReset', 'functions/gh_[A-Za-z]+'];

const { compileTrust } = require('express/lib/utils');
const proxyaddr = require(require.resolve('proxy-addr', { paths: [require.resolve('express')] }));

// GRIDHAWK_TRUST_PROXY as express's "trust proxy" takes it: "loopback" (the default), addresses or
// subnets separated by commas, a number of proxy hops ("1": the last address in X-Forwarded-For
// is the client's, whoever connects), or "false".
function trustValue(text) {
  if (text === 'false') return false;
  if (/^[0-9]+$/.test(text)) return Number(text);
  return text;
}

// The client's address of a request that express does not route (the LiveQuery upgrade), by
// the same trust.
function clientAddress(request) {
  return proxyaddr(request, compileTrust(trustValue(process.env.GRIDHAWK_TRUST_PROXY || 'loopback')));
}

// IPv6 groups of a textual address, the compressed run filled in; an embedded IPv4 part counts
// as the two groups it stands for.
function ipv6Groups(text) {
  const groups = (part) => (part === '' ? [] : part.split(':').flatMap((g) => (g.includes('.') ? ['0', '0'] : [g])));
  const [head, tail] = text.split('::');
  if (tail === undefined) return groups(head);
  const start = groups(head);
  const end = groups(tail);
  return [...start, ...Array(Math.max(0, 8 - start.length - end.length)).fill('0'), ...end];
}

// The address a limit counts a client by: IPv4 as it is (also when written as IPv4-mapped
// IPv6), IPv6 by its /64.
function limitAddress(address) {
  const text = String(address || '').replace(/%.*$/, '').toLowerCase();
  const mapped = /^::ffff:([0-9]+\.[0-9]+\.[0-9]+\.[0-9]+)$/.exec(text);
  if (mapped) return mapped[1];
  if (!text.includes(':')) return text;
  const prefix = ipv6Groups(text).slice(0, 4).map((g) => (parseInt(g, 16) || 0).toString(16));
  return `${prefix.join(':')}::/64`;
}

function clientAccess(setting) {
  function positiveInt(name, fallback, max = Number.MAX_SAFE_INTEGER) {
    const value = Number(setting(name, String(fallback)));
    if (!Number.isSafeInteger(value) || value < 1 || value > max) {
      console.error(`${name} must be a whole number from 1 to ${max}`);
      process.exit(2);
    }
    return value;
  }

  // The master key's loopback rule and the per-address limits see the address these proxies
  // forward, not their own.
  const trust = setting('GRIDHAWK_TRUST_PROXY', 'loopback');
  const perAddress = {
    count: positiveInt('GRIDHAWK_SIGNIN_ADDRESS_LIMIT', 30),
    windowMs: positiveInt('GRIDHAWK_SIGNIN_WINDOW_SECONDS', 600) * 1000,
  };
  const failures = {
    threshold: positiveInt('GRIDHAWK_LOCKOUT_THRESHOLD', 10, 999),
    firstWaitMs: positiveInt('GRIDHAWK_LOCKOUT_MINUTES', 15, 99999) * 60 * 1000,
  };
  const accountFailures = {
    threshold: positiveInt('GRIDHAWK_ACCOUNT_LOCKOUT_THRESHOLD', 50, 99999),
    firstWaitMs: positiveInt('GRIDHAWK_ACCOUNT_LOCKOUT_MINUTES', 1, 99999) * 60 * 1000,
  };

  return {
    trustProxy: trustValue(trust),
    serverOptions: {
      routeAllowList: ROUTE_ALLOW_LIST,
      // Accounts sign in with their password only: a sign-in by an id alone, once linked to an
      // account, would outlive every password change.
      enableAnonymousUsers: false,
    },
    signInLimits: { perAddress, failures, accountFailures },
    signInTableSize: positiveInt('GRIDHAWK_SIGNIN_TABLE_SIZE', 100000, 100000000),
    redisTimeoutMs: positiveInt('GRIDHAWK_REDIS_TIMEOUT_MS', 2000, 60000),
  };
}

module.exports = clientAccess;
module.exports.clientAddress = clientAddress;
module.exports.limitAddress = limitAddress;
