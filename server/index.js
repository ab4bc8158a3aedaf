'use strict';
// Starts one server process. GRIDHAWK_ROLE chooses what it runs:
//   all        the API and the LiveQuery server in one process (one machine, tests)
//   api        the API only; with GRIDHAWK_REDIS_URL it publishes changes for LiveQuery servers
//   livequery  a LiveQuery server only, fed by Redis, with GRIDHAWK_API_URL for its own requests
//              to the API (it reads sessions, the schema and permissions from the database)
// Other settings (environment):
//   GRIDHAWK_HOST (127.0.0.1), GRIDHAWK_PORT (1337), GRIDHAWK_DATABASE_URI (postgres://...),
//   GRIDHAWK_APP_ID, GRIDHAWK_MASTER_KEY, GRIDHAWK_PUBLIC_URL (the address clients use, default
//   http://host:port), GRIDHAWK_DATA_DIR (files/ and outbox/ below it), GRIDHAWK_QUIET=1,
//   GRIDHAWK_LIVE_PING_MS (10000: how often LiveQuery pings each connection), and those of
//   client-access.js (proxy trust, sign-in limits), live-guard.js (LiveQuery bounds), live-limits.js
//   (GRIDHAWK_LIVE_ALIVE_MS) and live-sessions.js (LiveQuery's session caches).

// Logs go to the console (the service manager keeps them), not to a folder in the working one.
process.env.PARSE_SERVER_LOGS_FOLDER = process.env.PARSE_SERVER_LOGS_FOLDER || 'null';

const fs = require('fs');
const http = require('http');
const path = require('path');
const express = require('express');
const { ParseServer } = require('parse-server');
const FSFilesAdapter = require('@parse/fs-files-adapter');
const OutboxMailAdapter = require('./mail-adapter');
const schema = require('./schema');
const httpGuard = require('./http-guard');
const { GuardedWebSocketAdapter } = require('./live-guard');
const liveSessions = require('./live-sessions');
const liveClients = require('./live-clients');
const { liveLimitsFor } = require('./live-limits');
const clock = require('./cloud/clock');
const { COLLECTIONS } = require('./cloud/rules');
const clientAccessOf = require('./client-access');
const { signInLimits, storeFor } = require('./signin-limits');

function setting(name, fallback) {
  const value = process.env[name];
  if (value !== undefined && value !== '') return value;
  if (fallback === undefined) {
    console.error(`${name} is not set`);
    process.exit(2);
  }
  return fallback;
}

const role = setting('GRIDHAWK_ROLE', 'all');
const host = setting('GRIDHAWK_HOST', '127.0.0.1');
const port = Number(setting('GRIDHAWK_PORT', '1337'));
const appId = setting('GRIDHAWK_APP_ID');
const masterKey = setting('GRIDHAWK_MASTER_KEY');
const redisURL = setting('GRIDHAWK_REDIS_URL', '');
const quiet = setting('GRIDHAWK_QUIET', '0') === '1';
const clientAccess = clientAccessOf(setting);
const localURL = `http://${host.includes(':') ? `[${host}]` : host}:${port}`;
// Spelled as clients spell it back (host in lower case, no default port): the rules take only
// picture addresses that begin with it.
function publicAddress(text) {
  try {
    const url = new URL(text);
    return `${url.origin}${url.pathname}`.replace(/\/$/, '');
  } catch (_) {
    console.error(`GRIDHAWK_PUBLIC_URL is not an address: ${text}`);
    return process.exit(2);
  }
}
const publicURL = publicAddress(setting('GRIDHAWK_PUBLIC_URL', localURL));
// Cloud Code gives download addresses below it.
process.env.GRIDHAWK_PUBLIC_URL = publicURL;

const REQUEST_COMPLEXITY = {
  includeDepth: 10, includeCount: 100, subqueryDepth: 10, queryDepth: 10,
  graphQLDepth: 20, graphQLFields: 200, batchRequestLimit: 100,
};

async function startApi(app, serveRest) {
  const dataDir = path.resolve(setting('GRIDHAWK_DATA_DIR'));
  fs.mkdirSync(dataDir, { recursive: true });
  // The files adapter keeps files below the working folder.
  process.chdir(dataDir);
  const server = new ParseServer({
    appId,
    masterKey,
    masterKeyIps: ['127.0.0.1', '::1'],
    databaseURI: setting('GRIDHAWK_DATABASE_URI'),
    serverURL: `${localURL}/parse`,
    publicServerURL: `${publicURL}/parse`,
    appName: 'Gridhawk',
    cloud: path.join(__dirname, 'cloud', 'main.js'),
    filesAdapter: new FSFilesAdapter(),
    emailAdapter: new OutboxMailAdapter({ outboxDir: path.join(dataDir, 'outbox') }),
    verifyUserEmails: false,
    passwordPolicy: {
      validatorPattern: /^.{6,}$/su,
      validationError: 'weak-password: the password must have at least 6 characters',
      resetTokenValidityDuration: 3600,
      resetPasswordSuccessOnInvalidEmail: true,
    },
    revokeSessionOnPasswordReset: true,
    // Cloud Code names its rows by their path; a client-chosen id is refused (a new account's
    // uid in the cloud code's user trigger, every other class by its permissions).
    allowCustomObjectId: true,
    allowClientClassCreation: false,
    enforcePrivateUsers: true,
    fileUpload: { enableForPublic: false, enableForAnonymousUser: false, enableForAuthenticatedUser: false, allowedFileUrlDomains: [] },
    readOnlyMasterKeyIps: ['127.0.0.1', '::1'],
    pages: { encodePageParamHeaders: true },
    protectedFieldsOwnerExempt: false,
    protectedFieldsTriggerExempt: true,
    protectedFieldsSaveResponseExempt: false,
    allowAggregationForReadOnlyMasterKey: false,
    installation: { duplicateDeviceTokenActionEnforceAuth: true },
    requestComplexity: REQUEST_COMPLEXITY,
    maxUploadSize: `${httpGuard.MAX_UPLOAD_BODY}b`,
    schema,
    ...clientAccess.serverOptions,
    liveQuery: { classNames: COLLECTIONS, ...(redisURL ? { redisURL } : {}) },
    silent: quiet,
    logLevel: quiet ? 'error' : 'info',
  });
  await server.start();
  await require('./cloud/store').ensureIndexes(COLLECTIONS);
  // A LiveQuery server of its own still needs the app's settings, schema and class-level
  // permissions, which the server object above loads; it serves no REST requests.
  if (!serveRest) return;
  // Every API instance on one Redis shares the limits; otherwise each process keeps its own.
  const limits = signInLimits(
    await storeFor(redisURL, { tableSize: clientAccess.signInTableSize, redisTimeoutMs: clientAccess.redisTimeoutMs }),
    clientAccess.signInLimits,
    deviceSecret(),
  );
  limits.install();
  if (clock.testMode) app.get('/test/signin', testOnly, (_req, res) => res.json(limits.entries()));

  // Stable download addresses: a stored path gives whatever file it holds now.
  app.get('/storage/*path', httpGuard.storageRoute(appId));
  app.get('/parse/files/*path', httpGuard.noFileRoute);
  app.use('/parse', httpGuard.bodyLimit);
  app.use('/parse', httpGuard.onlyOurFunctions(appId));
  app.use('/parse', server.app);
}

// Signs the keys of devices that signed in; the same on every API instance, as the master key is.
function deviceSecret() {
  return require('crypto').createHmac('sha256', masterKey).update('gridhawk sign-in devices').digest();
}

// Test servers (GRIDHAWK_TEST_CLOCK=1) show tests what the LiveQuery server holds; only to a caller
// on this host with the master key.
function testOnly(req, res, next) {
  const from = req.socket.remoteAddress || '';
  const loopback = from === '::1' || from.startsWith('127.') || from.startsWith('::ffff:127.');
  if (loopback && req.get('X-Parse-Master-Key') === masterKey) return next();
  res.status(403).json({ error: 'forbidden' });
}

const schemaGate = clock.testMode ? liveClients.schemaGate() : null;

async function main() {
  const app = express();
  app.disable('x-powered-by');
  app.set('trust proxy', clientAccess.trustProxy);
  if (clock.testMode) app.use(clock.middleware);
  app.get('/health', (_req, res) => res.send('ok'));
  await startApi(app, role !== 'livequery');
  const httpServer = http.createServer(app);
  await new Promise((resolve, reject) => {
    httpServer.once('error', reject);
    httpServer.listen(port, host, resolve);
  });
  if (role === 'all' || role === 'livequery') {
    const apiURL = role === 'livequery' ? setting('GRIDHAWK_API_URL') : `${localURL}/parse`;
    const live = liveSessions.liveQueryOptions(appId, {
      appId,
      masterKey,
      serverURL: apiURL.replace(/\/$/, ''),
      ...(redisURL ? { redisURL } : {}),
      protectedFieldsOwnerExempt: false,
      logLevel: quiet ? 'ERROR' : 'INFO',
      wssAdapter: GuardedWebSocketAdapter,
      // How often each connection is pinged; one that has not answered by the next ping is ended.
      websocketTimeout: Number(setting('GRIDHAWK_LIVE_PING_MS', '10000')),
      gridhawkClassNames: COLLECTIONS,
      // Every LiveQuery server on one Redis shares the per-address bounds.
      gridhawkAddressLimits: await liveLimitsFor(redisURL),
    });
    const liveQueryServer = await ParseServer.createLiveQueryServer(httpServer, live.config, live.serverOptions);
    liveClients.install(liveSessions.install(liveQueryServer, appId));
    if (clock.testMode) {
      app.get('/test/livequery', testOnly, (_req, res) => res.json(liveClients.tables(liveQueryServer)));
      // Holds every schema load until let go: a test closes a connection while its subscription waits.
      app.get('/test/livequery/schema-gate', testOnly, (_req, res) => res.json(schemaGate.state()));
      app.post('/test/livequery/schema-gate/:state', testOnly, (req, res) => {
        if (req.params.state === 'closed') schemaGate.close();
        else schemaGate.open();
        res.json({});
      });
    }
  }
  // Tells whoever started the process that it serves now.
  console.log(`gridhawk-server ready (${role}) on ${localURL}`);
  const stop = () => httpServer.close(() => process.exit(0));
  process.on('SIGTERM', stop);
  process.on('SIGINT', stop);
}

main().catch((error) => {
  console.error(`gridhawk-server failed to start: ${error.stack || error}`);
  process.exit(1);
});
