// Builds the init script of the bridge test double (host_double.js): the
// configuration, then the double with the host's bridge scripts put in, in
// file-name order. Use: openPage({ initScript: hostDouble(config) }).
import { readFileSync, readdirSync } from 'node:fs';

const BRIDGE_DIR = new URL('../../shell/bridge/', import.meta.url);

export function bridgeSource() {
  return readdirSync(BRIDGE_DIR).filter((n) => n.endsWith('.js')).sort()
    .map((n) => readFileSync(new URL(n, BRIDGE_DIR), 'utf8')).join('\n');
}

export function hostDouble(config = {}) {
  const double = readFileSync(new URL('./host_double.js', import.meta.url), 'utf8');
  const body = double.replace('/*__HOST_BRIDGE_SOURCE__*/', () => bridgeSource());
  return { content: `window.__HOST_DOUBLE_CONFIG__ = ${JSON.stringify(config)};\n${body}` };
}
