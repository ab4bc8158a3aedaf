'use strict';
// Document values as they travel between the program and the server, and as they are stored
// (one JSON text per document): integers are {"$i": "<decimal>"} so that 64-bit values survive
// JavaScript, reals are plain numbers, timestamps are {"$t": epoch milliseconds}, and a map key
// that starts with "$" carries one more "$" so that it is never taken for a tag. A write may hold
// a field value at the top level: {"$fv": "serverTimestamp" | "increment" | "arrayUnion" |
// "arrayRemove" | "delete", "v": operand}.

const INT64_MIN = -(2n ** 63n);
const INT64_MAX = 2n ** 63n - 1n;

// How much of a caller's text an error quotes: enough to recognise it, never the whole of a text
// that may be megabytes long.
const EXCERPT_CHARACTERS = 64;
const MAX_MESSAGE_CHARACTERS = 1000;

// `text` itself when short, otherwise its first EXCERPT_CHARACTERS characters (whole code
// points) and "…".
function excerpt(text, characters = EXCERPT_CHARACTERS) {
  const s = String(text);
  if (s.length <= characters) return s;
  const points = Array.from(s.slice(0, (characters + 1) * 2));
  return points.length <= characters ? s : `${points.slice(0, characters).join('')}…`;
}

class CloudError extends Error {
  constructor(code, message) {
    // Messages quote excerpts of what the caller sent; this holds any message that does not.
    super(`${code}: ${excerpt(message, MAX_MESSAGE_CHARACTERS)}`);
    this.code = code;
  }
}

function invalid(message) {
  return new CloudError('invalid-argument', message);
}

// How every refusal of a lone surrogate ends, as the embedded back end words it.
const PARTNERLESS = 'holds a UTF-16 surrogate without its partner';
const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;

function hasLoneSurrogate(text) {
  return LONE_SURROGATE.test(text);
}

function isPlainObject(v) {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function isTag(v, tag) {
  return isPlainObject(v) && Object.keys(v).length === 1 && Object.prototype.hasOwnProperty.call(v, tag);
}

function isInt(v) {
  return isTag(v, '$i');
}
function isTimestamp(v) {
  return isTag(v, '$t');
}
function isFieldValue(v) {
  return isPlainObject(v) && typeof v.$fv === 'string';
}

function intOf(v) {
  return BigInt(v.$i);
}
function makeInt(big) {
  return { $i: big.toString() };
}

// Checks that a value from a request is one of the stored kinds; throws invalid-argument naming
// the field otherwise. Field values are refused here: they belong only at the top level.
function checkValue(v, field) {
  if (v === null || typeof v === 'boolean' || typeof v === 'string') {
    if (typeof v === 'string' && hasLoneSurrogate(v)) throw invalid(`field "${excerpt(field)}" ${PARTNERLESS}`);
    return;
  }
  if (typeof v === 'number') {
    if (!Number.isFinite(v)) throw invalid(`field "${excerpt(field)}" holds a non-finite real`);
    return;
  }
  if (Array.isArray(v)) {
    v.forEach((e, i) => checkValue(e, `${field}[${i}]`));
    return;
  }
  if (!isPlainObject(v)) throw invalid(`field "${excerpt(field)}" holds a value that cannot be stored`);
  if (isFieldValue(v)) throw invalid(`field "${excerpt(field)}" holds a field value where only plain values are allowed`);
  if (isInt(v)) {
    if (typeof v.$i !== 'string' || !/^-?(0|[1-9][0-9]*)$/.test(v.$i)) throw invalid(`field "${excerpt(field)}" holds a malformed integer`);
    const big = BigInt(v.$i);
    if (big < INT64_MIN || big > INT64_MAX) throw invalid(`field "${excerpt(field)}" holds an integer outside 64 bits`);
    return;
  }
  if (isTimestamp(v)) {
    if (!Number.isSafeInteger(v.$t)) throw invalid(`field "${excerpt(field)}" holds a malformed timestamp`);
    return;
  }
  for (const [key, inner] of Object.entries(v)) {
    if (key === '' || key === '$') throw invalid(`a map in "${excerpt(field)}" has an empty key`);
    if (key.startsWith('$') && !key.startsWith('$$')) throw invalid(`a map in "${excerpt(field)}" has an unknown tag "${excerpt(key)}"`);
    if (hasLoneSurrogate(key)) throw invalid(`a key of a map in "${excerpt(field)}" ${PARTNERLESS}`);
    checkValue(inner, `${field}.${key}`);
  }
}

// A canonical text of a value in which the kind counts: 5 and 5.0 differ.
function exactKey(v) {
  if (Array.isArray(v)) return `[${v.map(exactKey).join(',')}]`;
  if (isInt(v)) return `i${BigInt(v.$i).toString()}`;
  if (isTimestamp(v)) return `t${v.$t}`;
  if (isPlainObject(v)) {
    const keys = Object.keys(v).sort();
    return `{${keys.map((k) => `${JSON.stringify(k)}:${exactKey(v[k])}`).join(',')}}`;
  }
  if (typeof v === 'number') return `r${Object.is(v, -0) ? 0 : v}`;
  return JSON.stringify(v);
}

function sameExact(a, b) {
  return exactKey(a) === exactKey(b);
}

// Equality as queries and array union/remove see it: numbers compare by value (1 equals 1.0).
function sameValue(a, b) {
  const na = numberOf(a);
  const nb = numberOf(b);
  if (na !== undefined && nb !== undefined) return compareNumbers(na, nb) === 0;
  return exactKey(a) === exactKey(b);
}

function numberOf(v) {
  if (typeof v === 'number') return v;
  if (isInt(v)) return BigInt(v.$i);
  return undefined;
}

function compareNumbers(a, b) {
  if (typeof a === 'bigint' && typeof b === 'bigint') return a < b ? -1 : a > b ? 1 : 0;
  if (typeof a === 'number' && typeof b === 'number') return a < b ? -1 : a > b ? 1 : 0;
  // One integer, one real: compare exactly where the real is whole, else by the real.
  const big = typeof a === 'bigint' ? a : b;
  const real = typeof a === 'bigint' ? b : a;
  let result;
  if (Number.isInteger(real)) {
    const r = BigInt(real);
    result = big < r ? -1 : big > r ? 1 : 0;
  } else {
    const asNumber = Number(big);
    result = asNumber < real ? -1 : 1;
  }
  return typeof a === 'bigint' ? result : -result;
}

// The sortable text of a number: doubles in order, with the exact integer as a tie-breaker where
// a double cannot hold it.
function sortableDouble(x) {
  const buffer = Buffer.alloc(8);
  buffer.writeDoubleBE(Object.is(x, -0) ? 0 : x);
  if (buffer[0] & 0x80) {
    for (let i = 0; i < 8; i++) buffer[i] = ~buffer[i] & 0xff;
  } else {
    buffer[0] |= 0x80;
  }
  return buffer.toString('hex');
}

function sortableInt64(big) {
  return (big - INT64_MIN).toString(16).padStart(16, '0');
}

// One top-level value as the key that queries filter and order on: kinds in a fixed order
// (null, bool, number, timestamp, text, other), values in their natural order within a kind.
function queryKey(v) {
  if (v === null) return '0';
  if (typeof v === 'boolean') return v ? '1t' : '1f';
  if (typeof v === 'number') return `2${sortableDouble(v)}`;
  if (isInt(v)) {
    const big = BigInt(v.$i);
    const asDouble = Number(big);
    const exact = BigInt(asDouble) === big;
    return `2${sortableDouble(asDouble)}${exact ? '' : `:${sortableInt64(big)}`}`;
  }
  if (isTimestamp(v)) return `3${sortableDouble(v.$t)}`;
  if (typeof v === 'string') return `4${v}`;
  return `5${exactKey(v)}`;
}

function fieldKey(name) {
  return `k${Buffer.from(name, 'utf8').toString('hex')}`;
}

function queryProjection(data) {
  const q = {};
  for (const [name, value] of Object.entries(data)) q[fieldKey(name)] = queryKey(value);
  return q;
}

module.exports = {
  CloudError,
  invalid,
  excerpt,
  INT64_MIN,
  INT64_MAX,
  hasLoneSurrogate,
  PARTNERLESS,
  isPlainObject,
  isInt,
  isTimestamp,
  isFieldValue,
  intOf,
  makeInt,
  checkValue,
  exactKey,
  sameExact,
  sameValue,
  numberOf,
  queryKey,
  fieldKey,
  queryProjection,
};
