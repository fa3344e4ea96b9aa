import { App } from "antd";
import { createContext, useContext, useEffect, useState, useSyncExternalStore, type ReactNode } from "react";
import { isDesktop } from "../api";
import { genJobStore } from "./genJobStore";
import { parseJobStore } from "./parseJobStore";
import { defaultProjectDeps, ProjectStore, type ProjectState } from "./projectStore";

type ProjectCtx = ProjectState & Pick<ProjectStore, "selectProject" | "commitProject" | "registerSwitchGuard" | "reload">;

const Ctx = createContext<ProjectCtx | null>(null);

export function ProjectProvider({ children }: { children: ReactNode }) {
  const { message } = App.useApp();
  const [store] = useState(() => new ProjectStore(defaultProjectDeps((m) => message.error(m))));
  useEffect(() => {
    if (isDesktop()) store.load();
    else store.load().catch(() => undefined);
    // A finished parse or generation run moves a project's derived stage on: every page sees the new one.
    const offParse = parseJobStore.onSettled(() => void store.reload());
    const offGen = genJobStore.onSettled(() => void store.reload());
    return () => {
      offParse();
      offGen();
      store.dispose();
    };
  }, [store]);
  const state = useSyncExternalStore(store.subscribe, store.get, store.get);
  const value: ProjectCtx = {
    ...state,
    selectProject: store.selectProject,
    commitProject: store.commitProject,
    registerSwitchGuard: store.registerSwitchGuard,
    reload: store.reload,
  };
  return <Ctx.Provider value={value}>{children}</Ctx.Provider>;
}

export function useProject(): ProjectCtx {
  const v = useContext(Ctx);
  if (!v) throw new Error("useProject 需在 ProjectProvider 内使用");
  return v;
}
