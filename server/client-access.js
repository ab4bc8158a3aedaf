'use strict';
// What a client (anyone with the public app id) reaches of the server, and how often it may try
// a password (signin-limits.js applies the limits). Settings (environment), read through
// index.js's setting():
//   GRIDHAWK_TRUST_PROXY (loopback)            which forwarding proxies name the client's address,
//                                              for REST and LiveQuery alike
//   GRIDHAWK_SIGNIN_ADDRESS_LIMIT (30),        requests per client address to sign-in, sign-up
//   GRIDHAWK_SIGNIN_WINDOW_SECONDS (600)       and the reset mail (each apart) per window
//   GRIDHAWK_LOCKOUT_THRESHOLD (10),           failed sign-ins of one account from one address
//   GRIDHAWK_LOCKOUT_MINUTES (15)              before that pair waits, and its first wait (each
//                                              further failure doubles it, up to a day)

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

  return {
    trustProxy: trustValue(trust),
    serverOptions: {
      routeAllowList: ROUTE_ALLOW_LIST,
      // Accounts sign in with their password only: a sign-in by an id alone, once linked to an
      // account, would outlive every password change.
      enableAnonymousUsers: false,
    },
    signInLimits: { perAddress, failures },
  };
}

module.exports = clientAccess;
module.exports.clientAddress = clientAddress;
