// A host whose answers are not JSON.
process.stdin.on('data', () => process.stdout.write('not an answer\n'));
