export interface RescueSnapshot {
  docId: number;
  version: number;
  html: string;
  dirty: boolean;
}
type Provider = () => RescueSnapshot | null | undefined;

let slot: Provider | null = null;

/** The chapter editor registers what to save if its page crashes; one slot for the whole interface. */
export function registerRescueSource(p: Provider): () => void {
  slot = p;
  return () => {
    if (slot === p) slot = null;
  };
}

export function takeRescueSnapshot(): RescueSnapshot | null {
  if (!slot) return null;
  try {
    return slot() ?? null;
  } catch {
    return null;
  }
}

type CloseHandler = () => Promise<boolean>;
let closeSlot: CloseHandler | null = null;

/** A page with unsaved work decides whether the window may close (it saves first). */
export function registerCloseHandler(h: CloseHandler): () => void {
  closeSlot = h;
  return () => {
    if (closeSlot === h) closeSlot = null;
  };
}

export async function mayCloseWindow(): Promise<boolean> {
  if (!closeSlot) return true;
  try {
    return await closeSlot();
  } catch {
    return false;
  }
}
