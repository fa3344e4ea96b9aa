/** Something awaited once: opened for good, or given up on after a while. */
export class Gate {
  private opened = false;
  private waiting: Array<() => void> = [];

  open() {
    if (this.opened) return;
    this.opened = true;
    for (const f of this.waiting.splice(0)) f();
  }

  get isOpen(): boolean {
    return this.opened;
  }

  /** Resolves when the gate opens, or after `maxMs` if it has not. */
  wait(maxMs: number): Promise<void> {
    if (this.opened) return Promise.resolve();
    return new Promise((resolve) => {
      const done = () => {
        clearTimeout(timer);
        this.waiting = this.waiting.filter((f) => f !== done);
        resolve();
      };
      const timer = setTimeout(done, maxMs);
      this.waiting.push(done);
    });
  }
}
