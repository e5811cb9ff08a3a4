// Probe of the two history names the bundle publishes: the state package's
// transaction class must carry the addToHistory annotation type and the
// commands package must export isolateHistory. Prints both; exits 1 when
// either is missing.
import { Transaction } from '@codemirror/state';
import * as commands from '@codemirror/commands';

const results = [
  ['Transaction.addToHistory', Boolean(Transaction && Transaction.addToHistory)],
  ['commands.isolateHistory', Boolean(commands.isolateHistory)],
];
for (const [name, ok] of results) console.log(`${name}: ${ok ? 'present' : 'missing'}`);
process.exit(results.every(([, ok]) => ok) ? 0 : 1);
