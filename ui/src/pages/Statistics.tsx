import { Placeholder } from "../frame/Placeholder";

export default function Statistics() {
  return <Placeholder title="查询统计" />;
}
