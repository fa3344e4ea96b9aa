import { Placeholder } from "../frame/Placeholder";

export default function MaterialLib() {
  return <Placeholder title="素材库" />;
}
