// Core of the host bridge: window.__HOST__.core.invoke(command, args) sends one
// request over the host's message channel and resolves with the command's value
// or rejects with its error text. Later bridge scripts add their namespaces.
(function () {
  'use strict';
  var channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.orvane;
  if (!channel || window.__HOST__) return;
  function request(cmd, args) {
    return channel.postMessage(JSON.stringify({ cmd: String(cmd), args: args || {} })).then(function (text) {
      var reply = JSON.parse(text);
      if (Object.prototype.hasOwnProperty.call(reply, 'error')) throw reply.error;
      return reply.ok;
    });
  }
  window.__HOST__ = { core: { invoke: request } };
})();
