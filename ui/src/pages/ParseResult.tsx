import { Placeholder } from "../frame/Placeholder";

export default function ParseResult() {
  return <Placeholder title="解析结果" />;
}
