import { Placeholder } from "../frame/Placeholder";

export default function Editor() {
  return <Placeholder title="标书编辑器" />;
}
