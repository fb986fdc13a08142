// What a subsystem does when a project opens or closes. The workspace keeps the one list of them
// and calls every part in its order: `reset` first (a project is about to open, or has closed),
// then, once the workspace holds the opened project, `load`.
export type ResetReason = 'open' | 'close';

export interface ProjectPart {
  name: string;
  reset(reason: ResetReason): void;
  load?(): Promise<void>;
}
