import { systemApi, tenderApi } from "../api";
import { Observable } from "./emitter";

export interface ProjectRow {
  id: number;
  name: string;
  [k: string]: unknown;
}

export interface ProjectState {
  projects: ProjectRow[];
  projectId: number | null;
  current: ProjectRow | null;
  ready: boolean;
  loading: boolean;
}

export interface ProjectDeps {
  listProjects: () => Promise<unknown>;
  settingGet: (key: string) => Promise<unknown>;
  settingSet: (key: string, value: string) => Promise<unknown>;
  onLoadError: (message: string) => void;
}

export const CURRENT_PROJECT_KEY = "ui.currentProjectId";

const msg = (e: unknown) => (e instanceof Error ? e.message : String(e));

function parseId(v: unknown): number | null {
  if (typeof v !== "string" || !/^\s*\d+\s*$/.test(v)) return null;
  return parseInt(v, 10);
}

/** The current project, shared by every page; the choice is kept in the setting store. */
export class ProjectStore extends Observable<ProjectState> {
  private remembered: number | null = null;
  private guard: ((id: number | null) => boolean) | null = null;
  private disposed = false;

  constructor(private deps: ProjectDeps) {
    super({ projects: [], projectId: null, current: null, ready: false, loading: false });
  }

  dispose() {
    this.disposed = true;
  }

  private publish(projects: ProjectRow[], projectId: number | null, extra: Partial<ProjectState> = {}) {
    this.set({ ...this.state, ...extra, projects, projectId, current: projects.find((p) => p.id === projectId) ?? null });
  }

  private write(id: number | null) {
    this.deps.settingSet(CURRENT_PROJECT_KEY, id === null ? "" : String(id)).catch(() => undefined);
  }

  async load() {
    this.set({ ...this.state, loading: true });
    let projects: ProjectRow[] = [];
    try {
      projects = ((await this.deps.listProjects()) as ProjectRow[]) ?? [];
    } catch (e) {
      this.deps.onLoadError(`加载招标项目失败：${msg(e)}`);
    }
    let stored: number | null = null;
    try {
      stored = parseId(await this.deps.settingGet(CURRENT_PROJECT_KEY));
    } catch {
      stored = null;
    }
    if (this.disposed) return;
    const chosen = stored !== null && projects.some((p) => p.id === stored) ? stored : projects[0]?.id ?? null;
    this.remembered = chosen;
    this.publish(projects, chosen);
    if (chosen !== stored) this.write(chosen);
    this.set({ ...this.state, ready: true, loading: false });
  }

  selectProject = (id: number | null) => {
    if (id === this.remembered) return;
    if (this.guard && this.guard(id)) return;
    this.commitProject(id);
  };

  commitProject = (id: number | null) => {
    if (id === this.remembered) return;
    this.remembered = id;
    this.publish(this.state.projects, id);
    this.write(id);
  };

  registerSwitchGuard = (g: (id: number | null) => boolean) => {
    this.guard = g;
    return () => {
      if (this.guard === g) this.guard = null;
    };
  };

  reload = async (): Promise<ProjectRow[]> => {
    this.set({ ...this.state, loading: true });
    try {
      const projects = ((await this.deps.listProjects()) as ProjectRow[]) ?? [];
      this.publish(projects, this.state.projectId);
      if (this.remembered === null || !projects.some((p) => p.id === this.remembered)) {
        this.commitProject(projects[0]?.id ?? null);
      }
      return projects;
    } catch (e) {
      this.deps.onLoadError(`加载招标项目失败：${msg(e)}`);
      return [];
    } finally {
      this.set({ ...this.state, loading: false, ready: true });
    }
  };
}

export const defaultProjectDeps = (onLoadError: (m: string) => void): ProjectDeps => ({
  listProjects: () => tenderApi.listProjects(),
  settingGet: (k) => systemApi.settingGet(k),
  settingSet: (k, v) => systemApi.settingSet(k, v),
  onLoadError,
});
