'use strict';
// The server's time. A server started with GRIDHAWK_TEST_CLOCK=1 (tests only, never a
// deployment) takes the time from each request's X-Gridhawk-Test-Clock header and stands still
// between requests, so that a test drives server timestamps and sign-in ages exactly. Every
// change is logged against real time, so a real moment (a session's creation) maps back to the
// test time that held then.

const HEADER = 'x-gridhawk-test-clock';
const testMode = process.env.GRIDHAWK_TEST_CLOCK === '1';
const changes = []; // [realMs, testMs], oldest first

function headerTime(headers) {
  if (!testMode || !headers) return undefined;
  const value = Number(headers[HEADER]);
  return Number.isSafeInteger(value) ? value : undefined;
}

// Express middleware: records the test time a request carries before anything handles it.
function middleware(req, _res, next) {
  const t = headerTime(req.headers);
  if (t !== undefined) {
    const last = changes[changes.length - 1];
    if (!last || last[1] !== t) changes.push([Date.now(), t]);
    if (changes.length > 10000) changes.splice(0, 5000);
  }
  next();
}

function now(headers) {
  const t = headerTime(headers);
  return t !== undefined ? t : Date.now();
}

// The server time that held at the real moment `date`.
function timeAt(date) {
  const real = date.getTime();
  if (!testMode) return real;
  for (let i = changes.length - 1; i >= 0; i--) if (changes[i][0] <= real) return changes[i][1];
  return real;
}

module.exports = { testMode, middleware, now, timeAt };
