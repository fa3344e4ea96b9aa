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
