'use strict';
// The LiveQuery server's own tables: a client per connection, and per class the queries
// subscribed, each with the (client, request id) pairs that hold it. Parse handles each request
// of a connection as it arrives, and a subscription first waits for its checks (its session
// looked up, the schema loaded): an unsubscription sent right after it finds nothing to end and
// the subscription stays, and a subscription still being checked when the connection closes is
// added after Parse has emptied the tables of that connection, to a client already forgotten,
// and stays until the server restarts. Here a connection's requests are handled one at a time in
// the order sent, and whatever a closed connection still gets is taken out again.

function forgetSubscription(server, clientId, requestId, subscription) {
  const holders = subscription.clientRequestIds.get(clientId);
  if (holders && holders.includes(requestId)) subscription.deleteClientSubscription(clientId, requestId);
  const ofClass = server.subscriptions.get(subscription.className);
  if (!ofClass) return;
  if (!subscription.hasSubscribingClient() && ofClass.get(subscription.hash) === subscription) ofClass.delete(subscription.hash);
  if (ofClass.size === 0) server.subscriptions.delete(subscription.className);
}

// Removes `client` and everything it holds from the server's tables.
function forgetClient(server, clientId, client) {
  if (server.clients.get(clientId) === client) server.clients.delete(clientId);
  for (const [requestId, info] of client.subscriptionInfos) forgetSubscription(server, clientId, requestId, info.subscription);
  client.subscriptionInfos.clear();
}

function install(server) {
  const original = {
    onConnect: server._onConnect.bind(server),
    connect: server._handleConnect.bind(server),
    subscribe: server._handleSubscribe.bind(server),
    unsubscribe: server._handleUnsubscribe.bind(server),
  };
  server._onConnect = (parseWebsocket) => {
    original.onConnect(parseWebsocket);
    // Registered after Parse's own clean-up, so this runs once that has.
    parseWebsocket.on('disconnect', () => {
      parseWebsocket.gridhawkClosed = true;
    });
  };

  function inTurn(parseWebsocket, work) {
    const run = async () => {
      if (parseWebsocket.gridhawkClosed) return;
      // A subscription's client: the close removes it from the table while the checks run.
      const before = server.clients.get(parseWebsocket.clientId);
      await work();
      if (!parseWebsocket.gridhawkClosed || parseWebsocket.clientId === undefined) return;
      const client = server.clients.get(parseWebsocket.clientId) || before;
      if (client) forgetClient(server, parseWebsocket.clientId, client);
    };
    const turn = (parseWebsocket.gridhawkTurn || Promise.resolve()).then(run).catch((error) => {
      console.error(`LiveQuery request failed: ${error && error.stack ? error.stack : error}`);
    });
    parseWebsocket.gridhawkTurn = turn;
    // The guard (live-guard.js) hands the connection's next request on once this one is done.
    if (parseWebsocket.ws) parseWebsocket.ws.gridhawkTurn = turn;
    return turn;
  }

  server._handleConnect = (ws, request) => inTurn(ws, () => original.connect(ws, request));
  // A subscription the client does not hold once Parse is done was refused; the guard gives its
  // place back.
  const subscribe = async (ws, request) => {
    await original.subscribe(ws, request);
    const client = server.clients.get(ws.clientId);
    const holds = client && client.subscriptionInfos.has(request.requestId);
    if (!holds && ws.ws && ws.ws.gridhawkRefused) ws.ws.gridhawkRefused(request.requestId);
  };
  server._handleSubscribe = (ws, request) => inTurn(ws, () => subscribe(ws, request));
  server._handleUnsubscribe = (ws, request, notifyClient = true) => inTurn(ws, () => original.unsubscribe(ws, request, notifyClient));
  // Parse's own would queue its two halves behind requests sent after it.
  server._handleUpdateSubscription = (ws, request) =>
    inTurn(ws, async () => {
      original.unsubscribe(ws, request, false);
      await subscribe(ws, request);
    });
  return server;
}

// How many clients, queries and (client, request id) subscriptions the server holds.
function tables(server) {
  let queries = 0;
  let subscriptions = 0;
  for (const ofClass of server.subscriptions.values()) {
    queries += ofClass.size;
    for (const subscription of ofClass.values())
      for (const requestIds of subscription.clientRequestIds.values()) subscriptions += requestIds.length;
  }
  return { clients: server.clients.size, queries, subscriptions };
}

// For tests: schema loads that wait while the gate is closed, so that a test can close a
// connection while one of its subscriptions is being checked.
function schemaGate() {
  const DatabaseController = require('parse-server/lib/Controllers/DatabaseController');
  const proto = (DatabaseController.default || DatabaseController).prototype;
  const load = proto.loadSchema;
  let waiting = null; // the loads held, each a function that lets it go
  let done = 0; // loads let go that have finished
  proto.loadSchema = function (...args) {
    if (!waiting) return load.apply(this, args);
    return new Promise((resolve) => waiting.push(resolve))
      .then(() => load.apply(this, args))
      .finally(() => {
        done += 1;
      });
  };
  return {
    close() {
      waiting = waiting || [];
    },
    open() {
      const held = waiting || [];
      waiting = null;
      for (const go of held) go();
    },
    state: () => ({ held: waiting ? waiting.length : 0, done }),
  };
}

module.exports = { install, tables, schemaGate };
