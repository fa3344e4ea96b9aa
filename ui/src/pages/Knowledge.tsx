import { Placeholder } from "../frame/Placeholder";

export default function Knowledge() {
  return <Placeholder title="知识库" />;
}
