// The frame paints from the entry script alone; the component kit and everything
// that needs it (pages, project picker, version pill) follow once its chunk is in.
import { createContext, useContext, useEffect, useState, type ComponentType, type ReactNode } from "react";

type KitRootType = ComponentType<{ children: ReactNode; project?: boolean }>;

let loaded: KitRootType | null = null;
// Fetched as soon as the entry runs, beside the first render.
const kit: Promise<KitRootType> = import("./kit").then((m) => (loaded = m.KitRoot));

const KitReady = createContext(false);

/** True once the kit (and, for the frame, the project state) surrounds this component. */
export function useKitReady(): boolean {
  return useContext(KitReady);
}

/** `children` at once without the kit, then again inside it. */
export function KitGate({ children, project }: { children: ReactNode; project?: boolean }) {
  const [Root, setRoot] = useState<KitRootType | null>(() => loaded);
  useEffect(() => {
    let live = true;
    if (!Root) kit.then((r) => live && setRoot(() => r));
    return () => {
      live = false;
    };
  }, [Root]);
  if (!Root) return <KitReady.Provider value={false}>{children}</KitReady.Provider>;
  return (
    <Root project={project}>
      <KitReady.Provider value={true}>{children}</KitReady.Provider>
    </Root>
  );
}

/** A spinner drawn without the kit, in the kit's look (four dots turning). */
export function PlainSpin({ size = 20 }: { size?: number }) {
  return (
    <span className="plain-spin" role="status" aria-label="加载中" style={{ width: size, height: size }}>
      <i />
      <i />
      <i />
      <i />
    </span>
  );
}
