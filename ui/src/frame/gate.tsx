export { StoreGate as StopScreenGate } from "./StopScreen";
