import { lazy, useState, type ComponentType } from "react";

/**
 * A page chunk that can be read ahead. Once read, the page is drawn in the navigation's own render
 * instead of suspending first: a suspended page is drawn again in a render that other updates
 * interrupt and restart, two to four times over on the editor's first opening.
 */
export function readAhead(load: () => Promise<{ default: ComponentType }>) {
  let loaded: ComponentType | null = null;
  const read = () =>
    load().then((m) => {
      loaded = m.default;
      return m;
    });
  const Lazy = lazy(read);
  function Page() {
    // Chosen once per mount: turning from the lazy form to the loaded one would mount the page anew.
    const [Direct] = useState<ComponentType | null>(() => loaded);
    return Direct ? <Direct /> : <Lazy />;
  }
  return { Page, read: () => void read().catch(() => undefined) };
}

