// The sprint's chime over a stand-in for the page's audio: its two tones, and silence when the
// audio cannot be woken.
import { afterEach, describe, expect, it } from 'vitest';
import { playChime } from './chime';

type Tone = { frequency: number; start: number; stop: number; ramps: [number, number][] };
const proc = (globalThis as unknown as { process: NodeJS.EventEmitter }).process;

afterEach(() => {
  delete (globalThis as Record<string, unknown>).AudioContext;
});

describe('the chime', () => {
  it('plays two rising tones and stays silent when a suspended context refuses to resume', async () => {
    const tones: Tone[] = [];
    class RefusingAudio {
      state = 'suspended';
      currentTime = 5;
      destination = {};
      resume = () => Promise.reject(new Error('audio refused'));
      createGain() {
        const ramps: [number, number][] = [];
        const gain = {
          gain: {
            setValueAtTime: (v: number, t: number) => ramps.push([v, t]),
            exponentialRampToValueAtTime: (v: number, t: number) => ramps.push([v, t]),
          },
          ramps,
          connect: () => ({}),
        };
        return gain;
      }
      createOscillator() {
        const tone: Tone = { frequency: 0, start: 0, stop: 0, ramps: [] };
        return {
          type: '',
          frequency: {
            set value(v: number) {
              tone.frequency = v;
            },
          },
          connect: (gain: { ramps: [number, number][] }) => {
            tone.ramps = gain.ramps;
            tones.push(tone);
            return gain;
          },
          start: (t: number) => (tone.start = t),
          stop: (t: number) => (tone.stop = t),
        };
      }
    }
    (globalThis as Record<string, unknown>).AudioContext = RefusingAudio;
    const unhandled: unknown[] = [];
    const onUnhandled = (reason: unknown) => unhandled.push(reason);
    proc.on('unhandledRejection', onUnhandled);
    try {
      playChime();
      await new Promise((resolve) => setTimeout(resolve, 20));
    } finally {
      proc.off('unhandledRejection', onUnhandled);
    }
    expect(unhandled).toEqual([]);
    expect(tones.map((t) => [t.frequency, t.start, +t.stop.toFixed(2)])).toEqual([
      [880, 5, 5.32],
      [1318.51, 5.14, 5.54],
    ]);
    expect(tones[0].ramps.map(([v]) => v)).toEqual([0.0001, 0.25, 0.0001]);
  });
});
