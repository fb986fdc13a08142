// A stand-in for the desktop shell's command handler: records every command and answers as told.
export interface Call {
  cmd: string;
  args: Record<string, any>;
}

export interface FakeShell {
  calls: Call[];
  answer: (call: Call) => unknown | Promise<unknown>;
  commands: (cmd: string) => Call[];
  remove: () => void;
}

// `answer` returns the command's answer or throws its error sentence.
export function installFakeShell(answer: FakeShell['answer'] = () => null): FakeShell {
  const shell: FakeShell = {
    calls: [],
    answer,
    commands: (cmd) => shell.calls.filter((call) => call.cmd === cmd),
    remove: () => {
      delete (window as unknown as Record<string, unknown>).webkit;
    },
  };
  (window as unknown as Record<string, unknown>).webkit = {
    messageHandlers: {
      tavlen: {
        postMessage: async (message: { kind: string; cmd: string; args: Record<string, unknown> }) => {
          const call = { cmd: message.cmd, args: message.args };
          shell.calls.push(call);
          try {
            return { ok: await shell.answer(call) };
          } catch (error) {
            return { error: String(error) };
          }
        },
      },
    },
  };
  return shell;
}
