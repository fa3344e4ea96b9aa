import { Placeholder } from "../frame/Placeholder";

export default function PracticeLib() {
  return <Placeholder title="施工做法库" />;
}
